#include "inifile.h"

#include <frame/big5.h>
#include <frame/exceptions.h>

#include <QFile>
#include <QSaveFile>

namespace {

// Blanks are the control characters and the space; a Big5 trail byte is never one of them, so trimming
// bytes cannot cut a double-byte character.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArray trimBytes(const QByteArray &b)
{
    qsizetype from = 0, to = b.size();
    while (from < to && isBlank(b.at(from)))
        ++from;
    while (to > from && isBlank(b.at(to - 1)))
        --to;
    return b.mid(from, to - from);
}

// Cut at a character boundary: a lead byte whose trail would fall past the limit goes too.
QByteArray cutBytes(const QByteArray &b, int limit)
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
    return b.left(i);
}

// ']' can be the second byte of a double-byte character, so the search steps over whole characters.
qsizetype indexOfClose(const QByteArray &b)
{
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b.at(i) == ']')
            return i;
        if (static_cast<unsigned char>(b.at(i)) >= 0x80)
            ++i;
    }
    return -1;
}

QString fold(const QString &name) { return name.toCaseFolded(); }

QString decodeName(const QByteArray &b) { return Big5::decode(b); }

QByteArray encodeChecked(const QString &text, const char *what)
{
    bool ok = false;
    QByteArray b = Big5::encode(text, ok);
    if (!ok || b.contains('\n') || b.contains('\r'))
        throw EConvertError(QStringLiteral("Invalid INI %1: %2").arg(QLatin1String(what), text));
    return b;
}

} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName))
{
    QFile f(FFileName);
    if (!f.exists()) {
        Parse({});
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        FReadable = false;
        Parse({});
        return;
    }
    Parse(f.readAll());
}

TIniFile TIniFile::FromBytes(const QByteArray &bytes)
{
    TIniFile ini;
    ini.Parse(bytes);
    return ini;
}

void TIniFile::Parse(const QByteArray &bytes)
{
    FSections.clear();
    FSections.append(TSection{});
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);

        const QByteArray t = trimBytes(line);
        if (t.startsWith('[')) {
            qsizetype close = indexOfClose(t);
            if (close < 0)
                close = t.size();
            TSection sec;
            sec.Name = decodeName(trimBytes(t.mid(1, close - 1)));
            sec.Header = line;
            FSections.append(std::move(sec));
            continue;
        }
        TSection &sec = FSections.last();
        TEntry e;
        e.Raw = line;
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0) {
            e.Key = decodeName(trimBytes(line.left(eq)));
            e.ValueStart = int(eq + 1);
            // The first line of a key wins, as the platform reads it.
            const QString k = fold(e.Key);
            if (!e.Key.isEmpty() && !sec.Index.contains(k))
                sec.Index.insert(k, int(sec.Entries.size()));
        }
        sec.Entries.append(std::move(e));
    }
}

int TIniFile::FindSection(const QString &section) const
{
    for (int i = 1; i < FSections.size(); ++i)
        if (FSections[i].Name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TIniFile::FindEntry(const TSection &sec, const QString &key)
{
    return sec.Index.value(fold(key), -1);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int s = FindSection(section);
    if (s < 0)
        return defaultValue;
    const int e = FindEntry(FSections[s], key);
    if (e < 0)
        return defaultValue;
    const TEntry &entry = FSections[s].Entries[e];
    QByteArray v = trimBytes(entry.Raw.mid(entry.ValueStart));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return Big5::decode(cutBytes(v, kMaxValueBytes));
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const int s = FindSection(section);
    return s >= 0 && FindEntry(FSections[s], key) >= 0;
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
    for (const TEntry &e : FSections[s].Entries)
        if (!e.Key.isEmpty())
            keys.append(e.Key);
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
        FSections.append(std::move(sec));
        s = int(FSections.size() - 1);
    }
    TSection &sec = FSections[s];
    TEntry entry;
    entry.Raw = keyBytes + '=' + valueBytes;
    entry.Key = key;
    entry.ValueStart = int(keyBytes.size() + 1);

    const int e = FindEntry(sec, key);
    if (e >= 0) {
        sec.Entries[e] = std::move(entry);
        return;
    }
    // A new key goes after the section's last written line, before any blank lines that close it.
    qsizetype at = sec.Entries.size();
    while (at > 0 && trimBytes(sec.Entries[at - 1].Raw).isEmpty())
        --at;
    sec.Entries.insert(at, std::move(entry));
    sec.Index.insert(fold(key), int(at));   // only blank lines, never keys, moved down
}

void TIniFile::EraseSection(const QString &section)
{
    for (int s = FindSection(section); s >= 0; s = FindSection(section))
        FSections.removeAt(s);
}

QByteArray TIniFile::ToBytes() const
{
    QByteArray out;
    qsizetype size = 0;
    for (const TSection &sec : FSections) {
        size += sec.Header.size() + 2;
        for (const TEntry &e : sec.Entries)
            size += e.Raw.size() + 2;
    }
    out.reserve(size);
    for (int i = 0; i < FSections.size(); ++i) {
        const TSection &sec = FSections[i];
        if (i > 0)
            out += sec.Header + "\r\n";
        for (const TEntry &e : sec.Entries)
            out += e.Raw + "\r\n";
    }
    return out;
}

void TIniFile::UpdateFile() const
{
    const auto fail = [this] {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    };
    if (!FReadable)
        fail();   // rewriting a file we could not read would lose what it holds
    // A read-only file is write-protected; replacing it with a new file would succeed and drop the protection.
    // The mode bits decide (WriteUser would ask whether we may write, which a superuser always may).
    constexpr QFileDevice::Permissions kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (QFile::exists(FFileName) && !(QFile::permissions(FFileName) & kAnyWrite))
        fail();
    QSaveFile f(FFileName);
    // Unbuffered, because a buffered write that the medium cuts short (full diskette, size limit) still
    // lets commit() succeed with a truncated file; here the short count shows.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    const QByteArray bytes = ToBytes();
    if (f.write(bytes) != bytes.size())
        fail();
    if (!f.commit())
        fail();
}
