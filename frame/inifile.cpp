#include "inifile.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstring>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Blanks are the control characters and the space; a Big5 trail byte is never one of them, so trimming
// bytes cannot cut a double-byte character.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArrayView trimBytes(QByteArrayView b)
{
    qsizetype from = 0, to = b.size();
    while (from < to && isBlank(b.at(from)))
        ++from;
    while (to > from && isBlank(b.at(to - 1)))
        --to;
    return b.sliced(from, to - from);
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// The reading trims a value and takes one pair of matching quotes off it: such a value is stored inside
// a pair of quotes so that it comes back as written. A quote or blank is never a Big5 second byte.
bool needsQuotes(QByteArrayView v)
{
    if (v.isEmpty())
        return false;
    return isBlank(v.front()) || isBlank(v.back()) || (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front());
}

// Cut at a character boundary: a lead byte whose trail would fall past the limit goes too.
QByteArrayView cutBytes(QByteArrayView b, int limit)
{
    if (b.size() <= limit)
        return b;
    int i = 0;
    while (i < b.size()) {
        const int w = static_cast<unsigned char>(b.at(i)) >= 0x80 ? 2 : 1;
        if (i + w > limit)
            break;
        i += w;
    }
    return b.first(i);
}

// ']' can be the second byte of a double-byte character, so the search steps over whole characters.
qsizetype indexOfClose(QByteArrayView b)
{
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b.at(i) == ']')
            return i;
        if (static_cast<unsigned char>(b.at(i)) >= 0x80)
            ++i;
    }
    return -1;
}

QString decodeBytes(QByteArrayView b)
{
    return Big5::decode(b);
}

// Big5 bytes never hold a CR or LF byte but for a line break: a trail byte is 0x40 or above.
bool hasLineBreak(const char *from, const char *to)
{
    const size_t n = size_t(to - from);
    return std::memchr(from, '\n', n) || std::memchr(from, '\r', n);
}

// The text's bytes; false when they do not read back as the text or hold a line break.
bool encodeText(QStringView s, QByteArray &bytes)
{
    bytes.resize(2 * s.size());
    if (const char *end = Big5::encodeLineTo(s, bytes.data())) {
        bytes.truncate(end - bytes.constData());
        return true;
    }
    // A line break, or a character for the converter.
    bool ok = false;
    bytes = Big5::encode(s.toString(), ok);
    return ok && !hasLineBreak(bytes.constData(), bytes.constData() + bytes.size());
}

QByteArray encodeChecked(const QString &text, const char *what)
{
    QByteArray b;
    if (!encodeText(text, b))
        throw EConvertError(QStringLiteral("Invalid INI %1: %2").arg(QLatin1String(what), text));
    return b;
}

bool isAscii(QByteArrayView b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Names match as the toolkit folds case. The folded form is UTF-8; an ASCII name folds to its lower case
// without a detour through QString, which is nearly every name.
using TFolded = QVarLengthArray<char, 64>;

void foldKey(QByteArrayView key, TFolded &out)
{
    out.clear();
    if (isAscii(key)) {
        for (char c : key)
            out.append(lower(c));
        return;
    }
    const QByteArray utf8 = decodeBytes(key).toCaseFolded().toUtf8();
    out.append(utf8.constData(), utf8.size());
}

void foldKey(QStringView key, TFolded &out)
{
    out.clear();
    for (QChar c : key) {
        if (c.unicode() >= 0x80) {
            const QByteArray utf8 = key.toString().toCaseFolded().toUtf8();
            out.clear();
            out.append(utf8.constData(), utf8.size());
            return;
        }
        out.append(lower(char(c.unicode())));
    }
}

// Folded bytes taken eight at a time: a name costs a multiplication a word and one mix at the end.
class THash
{
public:
    void Add(unsigned char c)
    {
        FWord |= quint64(c) << (8 * FFill);
        if (++FFill == 8)
            Flush();
    }
    // Eight bytes or, at the end, fewer; only when no byte is pending.
    void AddWord(quint64 word, int bytes)
    {
        FWord = word;
        FFill = bytes;
        Flush();
    }
    quint32 Result()
    {
        if (FFill)
            Flush();
        quint64 h = FHash ^ FLength;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return quint32((h ^ (h >> 33)) >> 32);
    }

private:
    void Flush()
    {
        FHash = (FHash ^ FWord) * 0x9E3779B97F4A7C15ull;
        FHash ^= FHash >> 29;
        FLength += quint64(FFill);
        FWord = 0;
        FFill = 0;
    }
    quint64 FHash = 0x243F6A8885A308D3ull;
    quint64 FWord = 0;
    quint64 FLength = 0;
    int FFill = 0;
};

quint32 hashOf(const TFolded &f)
{
    THash h;
    for (char c : f)
        h.Add(static_cast<unsigned char>(c));
    return h.Result();
}

unsigned codeOf(char c) { return static_cast<unsigned char>(c); }
unsigned codeOf(QChar c) { return c.unicode(); }

// The hash of a name's folded form; an ASCII name is folded on the way, any other through foldKey.
template <typename View>
quint32 keyHash(View key, bool &ascii);

// A name in the file: eight bytes folded at once, the same hash as byte by byte.
template <>
quint32 keyHash(QByteArrayView key, bool &ascii)
{
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kHigh = kOnes * 0x80;
    THash h;
    for (qsizetype at = 0; at < key.size(); at += 8) {
        const int n = int(std::min<qsizetype>(8, key.size() - at));
        const char *const p = key.data() + at;
        // The first byte lowest, as THash fills its word; a shorter end is read in overlapping pieces.
        quint64 w;
        if (n == 8) {
            w = qFromLittleEndian<quint64>(p);
        } else if (n >= 4) {
            w = quint64(qFromLittleEndian<quint32>(p)) | (quint64(qFromLittleEndian<quint32>(p + n - 4)) << (8 * (n - 4)));
        } else {
            const auto at = [p](int i) { return quint64(static_cast<unsigned char>(p[i])) << (8 * i); };
            w = at(0) | at(n / 2) | at(n - 1);
        }
        if (w & kHigh) {
            ascii = false;
            TFolded folded;
            foldKey(key, folded);
            return hashOf(folded);
        }
        const quint64 fromA = w + kOnes * (0x80 - 'A');       // high bit: the byte is 'A' or above
        const quint64 pastZ = w + kOnes * (0x80 - 'Z' - 1);   // high bit: the byte is past 'Z'
        w |= ((fromA & ~pastZ) & kHigh) >> 2;
        h.AddWord(w, n);
    }
    ascii = true;
    return h.Result();
}

template <typename View>
quint32 keyHash(View key, bool &ascii)
{
    THash h;
    for (const auto c : key) {
        const unsigned u = codeOf(c);
        if (u >= 0x80) {
            ascii = false;
            TFolded folded;
            foldKey(key, folded);
            return hashOf(folded);
        }
        h.Add(static_cast<unsigned char>(lower(char(u))));
    }
    ascii = true;
    return h.Result();
}

template <typename A, typename B>
bool sameKey(A a, bool aAscii, B b, bool bAscii)
{
    if (aAscii && bAscii) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (lower(char(codeOf(a[i]))) != lower(char(codeOf(b[i]))))
                return false;
        return true;
    }
    TFolded fa, fb;
    foldKey(a, fa);
    foldKey(b, fb);
    return fa == fb;
}

} // namespace

namespace {

enum TRead { rdDone, rdMissing, rdFailed };

// The whole file with four calls to the system (QFile asks it a few more questions); a resource goes through QFile.
TRead readWhole(const QString &name, QByteArray &bytes)
{
    if (name.startsWith(QLatin1Char(':'))) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return f.exists() ? rdFailed : rdMissing;
        bytes = f.readAll();
        return rdDone;
    }
    int fd;
    do
        fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? rdMissing : rdFailed;
    struct stat st;
    TRead result = rdFailed;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Read to the end, whatever the size said: the file may have grown meanwhile.
        bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype size = 0;
        for (;;) {
            if (size == bytes.size())
                bytes.resize(2 * size + 4096);
            const ssize_t n = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            if (n == 0) {
                result = rdDone;
                break;
            }
            size += n;
        }
        bytes.truncate(size);
    }
    ::close(fd);
    return result;
}

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName))
{
    QByteArray bytes;
    switch (readWhole(FFileName, bytes)) {
    case rdDone: Parse(bytes); return;
    case rdMissing: break;   // a missing file is an empty text
    case rdFailed: FReadable = false; break;
    }
    Parse({});
}

TIniFile TIniFile::FromBytes(const QByteArray &bytes)
{
    TIniFile ini;
    ini.Parse(bytes);
    return ini;
}

// Splits the text into sections only; their lines are split when a section is first used, so a save, which
// erases the data sections at once, reads little more than the section headers.
void TIniFile::Parse(const QByteArray &text)
{
    FText = text;
    // The sections refer to the text: bytes that are only lent (QByteArray::fromRawData) are copied first.
    if (FText.capacity() < FText.size())
        FText = QByteArray(text.constData(), text.size());
    const QByteArray &bytes = FText;
    FSections.clear();
    FSections.append(TSection{});
    SectionsChanged();
    const qsizetype n = bytes.size();
    qsizetype bodyStart = 0;
    bool plain = true;   // every line of the current body ends in CR LF
    const auto closeBody = [&](qsizetype end) {
        TSection &sec = FSections.last();
        if (plain) {
            // The text is never changed, so the section can refer to it.
            sec.Body = QByteArray::fromRawData(bytes.constData() + bodyStart, end - bodyStart);
            return;
        }
        // Lines end in CR LF in the text as it is written again.
        QByteArray body;
        for (qsizetype pos = bodyStart; pos < end;) {
            qsizetype e = bytes.indexOf('\n', pos);
            if (e < 0 || e > end)
                e = end;
            qsizetype lineEnd = e;
            if (lineEnd > pos && bytes.at(lineEnd - 1) == '\r')
                --lineEnd;
            body += QByteArrayView(bytes).sliced(pos, lineEnd - pos);
            body += "\r\n";
            pos = e + 1;
        }
        sec.Body = body;
    };
    qsizetype pos = 0;
    while (pos < n) {
        const void *nl = std::memchr(bytes.constData() + pos, '\n', n - pos);
        const bool hasEnd = nl != nullptr;
        const qsizetype e = hasEnd ? static_cast<const char *>(nl) - bytes.constData() : n;
        qsizetype first = pos;
        while (first < e && isBlank(bytes.at(first)))
            ++first;
        if (first < e && bytes.at(first) == '[') {
            closeBody(pos);
            QByteArrayView line = QByteArrayView(bytes).sliced(pos, e - pos);
            if (line.endsWith('\r'))
                line.chop(1);
            const QByteArrayView t = trimBytes(line);
            qsizetype close = indexOfClose(t);
            if (close < 0)
                close = t.size();
            TSection sec;
            sec.Name = decodeBytes(trimBytes(t.sliced(1, close - 1)));
            sec.Header = QByteArray::fromRawData(line.data(), line.size());
            FSections.append(std::move(sec));
            bodyStart = hasEnd ? e + 1 : n;
            plain = true;
        } else if (!hasEnd || e == pos || bytes.at(e - 1) != '\r') {
            plain = false;
        }
        pos = e + 1;
    }
    closeBody(n);
}

TIniFile::TSection &TIniFile::Parsed(int s) const
{
    TSection &sec = FSections[s];
    if (sec.Parsed)
        return sec;
    sec.Parsed = true;
    const char *const body = sec.Body.constData();
    const qsizetype size = sec.Body.size();
    sec.Entries.reserve(size / 32 + 4);
    for (qsizetype pos = 0; pos < size;) {
        // The body's lines all end in CR LF.
        const char *const line = body + pos;
        const char *const end = static_cast<const char *>(std::memchr(line, '\n', size_t(size - pos))) - 1;
        TEntry entry;
        entry.Start = int(pos);
        entry.Length = int(end - line);
        const char *eq = line;
        while (eq < end && *eq != '=')
            ++eq;
        if (eq < end) {
            const QByteArrayView key = trimBytes(QByteArrayView(line, eq));
            entry.KeyStart = int(key.data() - line);
            entry.KeyLength = int(key.size());
            entry.ValueStart = int(eq + 1 - line);
        }
        sec.Entries.append(entry);
        pos = end + 2 - body;
    }
    BuildIndex(sec);
    return sec;
}

// A line added to a section that has been indexed.
void TIniFile::Index(TSection &sec, int entry)
{
    if (sec.Entries[entry].KeyLength == 0)
        return;
    if ((sec.Keys + 1) * 2 > sec.Slots.size())
        BuildIndex(sec);   // grows the table, with this entry in it
    else
        Insert(sec, entry);
}

// The first line of a key wins, as the platform reads it: a key already in the table stays where it is.
void TIniFile::Insert(TSection &sec, int entry)
{
    TEntry *const entries = sec.Entries.data();
    TEntry &e = entries[entry];
    const QByteArrayView key = KeyOf(sec, e);
    const quint32 hash = keyHash(key, e.AsciiKey);
    e.Hash = hash;
    e.First = false;
    int *const slots = sec.Slots.data();
    const qsizetype mask = sec.Slots.size() - 1;
    for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
        const int at = slots[i];
        if (at < 0) {
            slots[i] = entry;
            e.First = true;
            ++sec.Keys;
            return;
        }
        const TEntry &other = entries[at];
        if (other.Hash == hash && sameKey(KeyOf(sec, other), other.AsciiKey, key, e.AsciiKey))
            return;
    }
}

void TIniFile::BuildIndex(TSection &sec)
{
    int keys = 0;
    for (const TEntry &e : std::as_const(sec.Entries))
        keys += e.KeyLength > 0;
    qsizetype size = 16;
    while (size < qsizetype(keys) * 2 + 2)
        size *= 2;
    sec.Slots.fill(-1, size);
    sec.Keys = 0;
    for (int i = 0; i < sec.Entries.size(); ++i)
        if (sec.Entries.at(i).KeyLength > 0)
            Insert(sec, i);
}

int TIniFile::FindSection(const QString &section) const
{
    // A reader passes the same string for a run of keys: the same characters are the same name.
    if (FCachedValid && ((section.constData() == FCachedName.constData() && section.size() == FCachedName.size()) ||
                         section == FCachedName))
        return FCachedIndex;
    int found = -1;
    for (int i = 1; i < FSections.size() && found < 0; ++i)
        if (std::as_const(FSections)[i].Name.compare(section, Qt::CaseInsensitive) == 0)
            found = i;
    FCachedName = section;
    FCachedIndex = found;
    FCachedValid = true;
    return found;
}

int TIniFile::FindEntry(TSection &sec, QStringView key)
{
    if (sec.Keys == 0)
        return -1;
    // A reader asks for the keys in the order the file holds them: try the line after the last one found.
    if (const int next = sec.Cursor + 1; next < sec.Entries.size()) {
        const TEntry &e = sec.Entries[next];
        if (e.First && e.AsciiKey && e.KeyLength == key.size()) {
            const char *const k = KeyOf(sec, e).data();
            const char16_t *const q = key.utf16();
            const qsizetype n = key.size();
            qsizetype i = 0;
            while (i < n && q[i] == static_cast<unsigned char>(k[i]))   // spelt alike: nearly always
                ++i;
            while (i < n && q[i] < 0x80 && lower(k[i]) == lower(char(q[i])))
                ++i;
            if (i == n) {
                sec.Cursor = next;
                return next;
            }
        }
    }
    bool ascii = true;
    const quint32 hash = keyHash(key, ascii);
    const qsizetype mask = sec.Slots.size() - 1;
    for (qsizetype i = hash & mask;; i = (i + 1) & mask) {
        const int at = sec.Slots[i];
        if (at < 0)
            return -1;
        const TEntry &e = sec.Entries[at];
        if (e.Hash == hash && sameKey(KeyOf(sec, e), e.AsciiKey, key, ascii)) {
            sec.Cursor = at;
            return at;
        }
    }
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return ReadIn(FindSection(section), key, defaultValue);
}

QString TIniFile::ReadIn(int section, QStringView key, const QString &defaultValue) const
{
    if (section < 0)
        return defaultValue;
    TSection &sec = Parsed(section);
    const int e = FindEntry(sec, key);
    if (e < 0)
        return defaultValue;
    const TEntry &entry = sec.Entries[e];
    return ValueOf(Line(sec, entry).sliced(entry.ValueStart));
}

// The value as read: without outer blanks and one pair of matching quotes, cut at the longest value.
QString TIniFile::ValueOf(QByteArrayView value)
{
    QByteArrayView v = trimBytes(value);
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return decodeBytes(cutBytes(v, kMaxValueBytes));
}

TIniFile::TSectionReader::TSectionReader(const TIniFile &ini, const QString &section)
    : FIni(ini), FSection(ini.FindSection(section))
{
    // Lines written since the text was read are not in Body.
    FInOrder = FSection >= 0 && !(ini.FSections[FSection].Parsed && ini.FSections[FSection].Dirty);
}

QString TIniFile::TSectionReader::Read(QStringView key, const QString &defaultValue)
{
    if (FSection < 0)
        return defaultValue;
    if (FInOrder) {
        const TSection &sec = std::as_const(FIni.FSections)[FSection];   // read only: no copy to detach
        const char *const body = sec.Body.constData();
        const qsizetype size = sec.Body.size();
        const char16_t *const k = key.utf16();
        const qsizetype n = key.size();
        // A plain key (printable ASCII without "=", no blank at its ends) is compared with the line's head
        // as it stands: spelt alike and followed by "=", it is the line's key.
        const bool ends = n > 0 && k[0] != ' ' && k[n - 1] != ' ';
        bool ascii = true;
        // Lines without a key are passed over, as they are for ReadString.
        while (FPos < size) {
            // The body's lines all end in CR LF, so the head can be read as far as the key's size and one more.
            const char *const line = body + FPos;
            if (ends && size - FPos > n) {
                qsizetype i = 0;
                for (; i < n; ++i) {
                    const unsigned q = k[i], c = uchar(line[i]);
                    if (q - 0x20u >= 0x5Fu || q == '=' || (c != q && lower(char(c)) != lower(char(q))))
                        break;
                }
                if (i == n && line[n] == '=') {
                    const char *const end = static_cast<const char *>(std::memchr(line + n, '\n', size_t(size - FPos - n))) - 1;
                    FPos = end + 2 - body;
                    return ValueOf(QByteArrayView(line + n + 1, end));
                }
            }
            if (ascii)
                for (const QChar c : key)
                    ascii = ascii && c.unicode() < 0x80;
            const char *const end = static_cast<const char *>(std::memchr(line, '\n', size_t(size - FPos))) - 1;
            const char *const eq = static_cast<const char *>(std::memchr(line, '=', size_t(end - line)));
            if (!eq) {
                FPos = end + 2 - body;
                continue;
            }
            const QByteArrayView lineKey = trimBytes(QByteArrayView(line, eq));
            if (lineKey.isEmpty()) {
                FPos = end + 2 - body;
                continue;
            }
            if (!sameKey(lineKey, ascii && isAscii(lineKey), key, ascii))
                break;
            FPos = end + 2 - body;
            return ValueOf(QByteArrayView(eq + 1, end));
        }
        FInOrder = false;
    }
    return FIni.ReadIn(FSection, key, defaultValue);
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const int s = FindSection(section);
    return s >= 0 && FindEntry(Parsed(s), key) >= 0;
}

QStringList TIniFile::ReadSections() const
{
    QStringList names;
    for (int i = 1; i < FSections.size(); ++i)
        names.append(FSections[i].Name);
    return names;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const int s = FindSection(section);
    if (s < 0)
        return keys;
    const TSection &sec = Parsed(s);
    for (const TEntry &e : sec.Entries)
        if (e.KeyLength > 0)
            keys.append(decodeBytes(KeyOf(sec, e)));
    return keys;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray sectionBytes = encodeChecked(section, "section");
    const QByteArray keyBytes = encodeChecked(key, "key");
    const QByteArray valueBytes = encodeChecked(value, "value");
    if (trimBytes(keyBytes).isEmpty() || keyBytes.contains('=') || trimBytes(sectionBytes).isEmpty())
        throw EConvertError(QStringLiteral("Invalid INI name: [%1] %2").arg(section, key));

    int s = FindSection(section);
    if (s < 0) {
        TSection sec;
        sec.Name = section;
        sec.Header = '[' + sectionBytes + ']';
        sec.Parsed = true;
        BuildIndex(sec);
        FSections.append(std::move(sec));
        SectionsChanged();
        s = int(FSections.size() - 1);
    }
    Parsed(s);
    TSection &sec = FSections[s];
    sec.Dirty = true;
    TEntry entry;
    entry.Own = int(sec.Written.size());
    sec.Written.append(keyBytes + '=' + (needsQuotes(valueBytes) ? '"' + valueBytes + '"' : valueBytes));
    const QByteArrayView trimmedKey = trimBytes(keyBytes);
    entry.KeyStart = int(trimmedKey.data() - keyBytes.constData());
    entry.KeyLength = int(trimmedKey.size());
    entry.ValueStart = int(keyBytes.size() + 1);

    const int e = FindEntry(sec, key);
    if (e >= 0) {
        // The key folds as before, so it keeps its place in the index.
        entry.Hash = keyHash(KeyOf(sec, entry), entry.AsciiKey);
        entry.First = sec.Entries[e].First;
        sec.Entries[e] = std::move(entry);
        return;
    }
    // A new key goes after the section's last written line, before any blank lines that close it.
    qsizetype at = sec.Entries.size();
    while (at > 0 && trimBytes(Line(sec, sec.Entries[at - 1])).isEmpty())
        --at;
    sec.Entries.insert(at, std::move(entry));
    Index(sec, int(at));   // only blank lines, never keys, moved down
}

void TIniFile::TSectionText::Reserve(qsizetype chars, qsizetype lines)
{
    // As Add counts: two bytes a character; an index, "=", two quotes and CR LF a line.
    const qsizetype bytes = FSize + 2 * chars + 25 * lines;
    if (FText.size() < bytes)
        FText.resize(bytes);
}

bool TIniFile::TSectionText::Add(QByteArrayView key, qsizetype index, QStringView value)
{
    // Room for the key, an index, "=", two quotes, two bytes a character and CR LF.
    const qsizetype room = key.size() + 20 + 1 + 2 + 2 * value.size() + 2;
    if (FText.size() - FSize < room)
        FText.resize(std::max(2 * FText.size(), FSize + room + 8192));
    char *const base = FText.data();
    char *d = base + FSize;
    std::memcpy(d, key.data(), size_t(key.size()));
    d += key.size();
    if (index >= 0 && index < 10)
        *d++ = char('0' + index);
    else if (index >= 0)
        d = std::to_chars(d, d + 20, index).ptr;
    *d++ = '=';
    // The ends of the bytes are the ends of the text: blanks and quotes are ASCII, and a double-byte
    // character never ends in one.
    const auto blank = [](QChar c) { return c.unicode() <= ' '; };
    const auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    const bool quoted = !value.isEmpty() && (blank(value.front()) || blank(value.back()) ||
                                             (value.size() >= 2 && quote(value.front()) && value.back() == value.front()));
    if (quoted)
        *d++ = '"';
    if (char *end = Big5::encodeLineTo(value, d)) {
        d = end;
    } else {
        // A line break, or a character for the converter.
        bool ok = false;
        const QByteArray bytes = Big5::encode(value.toString(), ok);
        if (!ok || bytes.size() > 2 * value.size() || hasLineBreak(bytes.constData(), bytes.constData() + bytes.size()))
            return false;
        std::memcpy(d, bytes.constData(), size_t(bytes.size()));
        d += bytes.size();
    }
    if (quoted)
        *d++ = '"';
    *d++ = '\r';
    *d++ = '\n';
    FSize = d - base;
    return true;
}

void TIniFile::ReplaceSection(const QString &section, TSectionText lines)
{
    const QByteArray sectionBytes = encodeChecked(section, "section");
    if (trimBytes(sectionBytes).isEmpty())
        throw EConvertError(QStringLiteral("Invalid INI name: [%1]").arg(section));
    EraseSection(section);
    if (lines.IsEmpty())
        return;
    TSection sec;
    sec.Name = section;
    sec.Header = '[' + sectionBytes + ']';
    lines.FText.truncate(lines.FSize);
    sec.Body = std::move(lines.FText);
    FSections.append(std::move(sec));
    SectionsChanged();
}

void TIniFile::EraseSection(const QString &section)
{
    for (int s = FindSection(section); s >= 0; s = FindSection(section)) {
        FSections.removeAt(s);
        SectionsChanged();
    }
}

QByteArray TIniFile::ToBytes() const
{
    const auto asText = [](const TSection &sec) { return !sec.Parsed || !sec.Dirty; };
    qsizetype size = 0;
    for (const TSection &sec : FSections) {
        size += sec.Header.size() + 2;
        if (asText(sec))
            size += sec.Body.size();
        else
            for (const TEntry &e : sec.Entries)
                size += Line(sec, e).size() + 2;
    }
    QByteArray out;
    out.reserve(size);
    for (int i = 0; i < FSections.size(); ++i) {
        const TSection &sec = FSections[i];
        if (i > 0) {
            out += sec.Header;
            out += "\r\n";
        }
        if (asText(sec)) {
            out += sec.Body;
            continue;
        }
        for (const TEntry &e : sec.Entries) {
            out += Line(sec, e);
            out += "\r\n";
        }
    }
    return out;
}

namespace {

enum TReplace { rpDone, rpFailed, rpToolkit };

// Writes the bytes to a new file beside the named one, flushed to the medium, and renames it over the old file
// once complete, as the toolkit's atomic file does, in seven calls to the system where that takes nineteen.
// The new file takes the old one's permission bits. On failure the old file is as it was and the new one gone.
// rpToolkit: a case left to the toolkit's own way (a link, no name of our own to be had).
TReplace replaceFile(const QByteArray &name, bool exists, mode_t mode, QByteArrayView bytes)
{
    QByteArray temp = name + ".XXXXXX";
    const qsizetype tail = temp.size() - 6;
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        quint64 r = QRandomGenerator::global()->generate64();
        for (qsizetype i = tail; i < temp.size(); ++i, r /= 62)
            temp[i] = kChars[r % 62];
        do
            fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            return rpToolkit;   // the toolkit answers for a folder we cannot write in
    }
    if (fd < 0)
        return rpToolkit;
    bool ok = !exists || ::fchmod(fd, mode & 0777) == 0;
    // A write the medium cuts short (full diskette, size limit) fails here rather than leaving a short file.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            ok = false;
    }
    // A file system that cannot flush (EINVAL) still holds what was written, as the toolkit's own save assumes.
    ok = ok && (::fdatasync(fd) == 0 || errno == EINVAL);
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), name.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok ? rpDone : rpFailed;
}

} // namespace

void TIniFile::UpdateFile() const
{
    const auto fail = [this] {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    };
    if (!FReadable)
        fail();   // rewriting a file we could not read would lose what it holds
    // A read-only file is write-protected; replacing it with a new file would succeed and drop the protection.
    // The mode bits decide (WriteUser would ask whether we may write, which a superuser always may).
    const QByteArray name = QFile::encodeName(FFileName);
    // A plain file, or none yet, is written here. A link (the toolkit writes its target), a resource or anything
    // else goes the toolkit's way, with the protection of what the link leads to.
    struct stat st;
    bool exists = ::lstat(name.constData(), &st) == 0;
    bool plain = exists ? S_ISREG(st.st_mode) : errno == ENOENT;
    if (exists && S_ISLNK(st.st_mode))
        exists = ::stat(name.constData(), &st) == 0;
    plain = plain && !FFileName.startsWith(QLatin1Char(':'));
    if (exists && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        fail();
    // Someone may write it, but not we: a rename in a shared folder would still replace it and take it over.
    if (exists && ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        fail();
    const QByteArray bytes = ToBytes();
    if (plain) {
        switch (replaceFile(name, exists, st.st_mode, bytes)) {
        case rpDone: return;
        case rpFailed: fail();
        case rpToolkit: break;
        }
    }
    QSaveFile f(FFileName);
    // Unbuffered, because a buffered write that the medium cuts short (full diskette, size limit) still
    // lets commit() succeed with a truncated file; here the short count shows.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    if (f.write(bytes) != bytes.size())
        fail();
    if (!f.commit())
        fail();
}
