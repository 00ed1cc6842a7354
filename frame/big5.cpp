#include "big5.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <atomic>

namespace Big5 {

namespace {
// ICU knows the Windows flavour of Big5 under this name; iconv calls it CP950.
constexpr const char *kCodec = "windows-950";

// Converters are costly to open and texts are short and many (every keystroke, every file value): one per thread.
QStringEncoder &encoder()
{
    thread_local QStringEncoder enc(kCodec, QStringConverter::Flag::Stateless);
    return enc;
}
QStringDecoder &decoder()
{
    thread_local QStringDecoder dec(kCodec, QStringConverter::Flag::Stateless);
    return dec;
}

// Two tables stand in front of the converter, since a lookup per character costs far less than a converter call
// per text. Each entry is asked of the converter on its first use and keeps the answer; whatever the tables
// cannot answer (a byte that starts no pair, a character that does not come back from its pair) goes to the
// converter with the whole text, so every result is the converter's. An entry only ever changes from unasked
// to its one answer, the same from whichever thread asks first.
// An entry of 0 is no answer (no character of a pair is 0, nor are a pair's two bytes), so that one test of two
// lookups at once covers both; a flag apart tells an entry not yet asked from one for the converter. A thread
// that sees the flag before the answer goes to the converter, which gives the same result.
std::atomic<quint16> gPairChar[0x10000];   // a pair's two bytes as they stand in memory -> character
std::atomic<quint16> gCharPair[0x10000];   // character -> its two bytes as they stand in memory
std::atomic<bool> gPairAsked[0x10000];
std::atomic<bool> gCharAsked[0x10000];

constexpr quint16 kNone = 0;

// The two bytes at p as the tables index and hold them.
inline unsigned pairAt(const uchar *p) { return qFromUnaligned<quint16>(p); }

quint16 askPair(unsigned pair)
{
    quint16 answer = kNone;
    uchar b[2];
    qToUnaligned(quint16(pair), b);
    const unsigned lead = b[0], trail = b[1];
    if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40) {
        const QString s = decoder().decode(QByteArrayView(b, 2));
        if (s.size() == 1) {
            const char16_t c = s.at(0).unicode();
            if (c >= 0x80 && !QChar::isSurrogate(c) && c != QChar::ReplacementCharacter)
                answer = c;
        }
    }
    gPairChar[pair].store(answer, std::memory_order_relaxed);
    gPairAsked[pair].store(true, std::memory_order_release);
    return answer;
}

// The character of the pair, or kNone when the converter has to answer.
inline quint16 pairChar(unsigned pair)
{
    const quint16 c = gPairChar[pair].load(std::memory_order_relaxed);
    if (c != kNone || gPairAsked[pair].load(std::memory_order_acquire))
        return c;
    return askPair(pair);
}

// A character enters the table when the converter writes it as a pair that reads back as the character.
quint16 askChar(char16_t u)
{
    quint16 answer = kNone;
    if (!QChar::isSurrogate(u) && u >= 0x80) {
        const QChar c(u);
        const QByteArray b = encoder().encode(QStringView(&c, 1));
        if (b.size() == 2 && pairChar(pairAt(reinterpret_cast<const uchar *>(b.constData()))) == u)
            answer = qFromUnaligned<quint16>(b.constData());
    }
    gCharPair[u].store(answer, std::memory_order_relaxed);
    gCharAsked[u].store(true, std::memory_order_release);
    return answer;
}

inline quint16 charPair(char16_t u)
{
    const quint16 bytes = gCharPair[u].load(std::memory_order_relaxed);
    if (bytes != kNone || gCharAsked[u].load(std::memory_order_acquire))
        return bytes;
    return askChar(u);
}

inline quint16 pairCharFast(unsigned pair) { return gPairChar[pair].load(std::memory_order_relaxed); }
inline quint16 charPairFast(char16_t u) { return gCharPair[u].load(std::memory_order_relaxed); }

// The characters of the bytes at out, which has room for one a byte; the end, or nullptr when a byte sequence is
// one for the converter.
char16_t *decodeTo(QByteArrayView bytes, char16_t *out)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *const end = p + bytes.size();
    // Two bytes are always there to read inside the loop; a last byte on its own is taken after it.
    const auto *const last = end - 1;
    while (p < last) {
        // Pairs four and then two at a time while all are in the table: the usual text of a value. An ASCII
        // byte is never the first byte of a pair in the table, so it ends the run.
        while (end - p >= 8) {
            const quint64 a = pairCharFast(pairAt(p)), b = pairCharFast(pairAt(p + 2)),
                          c = pairCharFast(pairAt(p + 4)), d = pairCharFast(pairAt(p + 6));
            if (a * b * c * d == 0)   // four 16-bit factors: the product cannot wrap to 0
                break;
            out[0] = char16_t(a);
            out[1] = char16_t(b);
            out[2] = char16_t(c);
            out[3] = char16_t(d);
            out += 4;
            p += 8;
        }
        while (end - p >= 4) {
            const quint32 a = pairCharFast(pairAt(p)), b = pairCharFast(pairAt(p + 2));
            if (a * b == 0)
                break;
            out[0] = char16_t(a);
            out[1] = char16_t(b);
            out += 2;
            p += 4;
        }
        if (end - p >= 8 && (qFromUnaligned<quint64>(p) & 0x8080808080808080ull) == 0) {   // eight ASCII bytes
            for (int k = 0; k < 8; ++k)
                out[k] = char16_t(p[k]);
            out += 8;
            p += 8;
            continue;
        }
        if (p >= last)
            break;
        if (*p < 0x80) {
            *out++ = char16_t(*p);
            ++p;
            continue;
        }
        const quint16 u = pairChar(pairAt(p));
        if (u == kNone)
            return nullptr;
        *out++ = u;
        p += 2;
    }
    if (p < end) {
        if (*p >= 0x80)
            return nullptr;
        *out++ = char16_t(*p);
    }
    return out;
}

// Values of files and fields are decoded on the stack and copied into a string of their exact size.
constexpr qsizetype kStackChars = 2048;
} // namespace

QByteArray converterEncode(QStringView text)
{
    return encoder().encode(text);
}

QString converterDecode(QByteArrayView bytes)
{
    return decoder().decode(bytes);
}

namespace {
template <bool OneLine>
char *encodeWith(QStringView text, char *out)
{
    const char16_t *s = text.utf16();
    const char16_t *const end = s + text.size();
    while (s < end) {
        // Double-byte characters four and then two at a time while all are in the table; ASCII never is.
        while (end - s >= 4) {
            const quint64 a = charPairFast(s[0]), b = charPairFast(s[1]), c = charPairFast(s[2]), d = charPairFast(s[3]);
            if (a * b * c * d == 0)   // four 16-bit factors: the product cannot wrap to 0
                break;
            qToUnaligned(quint16(a), out);
            qToUnaligned(quint16(b), out + 2);
            qToUnaligned(quint16(c), out + 4);
            qToUnaligned(quint16(d), out + 6);
            out += 8;
            s += 4;
        }
        while (end - s >= 2) {
            const quint32 a = charPairFast(s[0]), b = charPairFast(s[1]);
            if (a * b == 0)
                break;
            qToUnaligned(quint16(a), out);
            qToUnaligned(quint16(b), out + 2);
            out += 4;
            s += 2;
        }
        if (end - s >= 4) {
            const quint64 w = qFromUnaligned<quint64>(s);
            constexpr quint64 kOnes = 0x0001000100010001ull;
            const auto anyZero = [](quint64 x) { return ((x - kOnes) & ~x & 0x8000800080008000ull) != 0; };
            if ((w & 0xFF80FF80FF80FF80ull) == 0 && (!OneLine || (!anyZero(w ^ (kOnes * '\n')) && !anyZero(w ^ (kOnes * '\r'))))) {
                for (int k = 0; k < 4; ++k)   // four ASCII characters
                    out[k] = char(s[k]);
                out += 4;
                s += 4;
                continue;
            }
        }
        if (s == end)
            break;
        const char16_t u = *s++;
        if (u < 0x80) {
            if (OneLine && u <= '\r' && (u == '\n' || u == '\r'))
                return nullptr;
            *out++ = char(u);
            continue;
        }
        const quint16 bytes = charPair(u);
        if (bytes == kNone)
            return nullptr;
        qToUnaligned(bytes, out);
        out += 2;
    }
    return out;
}
} // namespace

char *encodeTo(QStringView text, char *out)
{
    return encodeWith<false>(text, out);
}

char *encodeLineTo(QStringView text, char *out)
{
    return encodeWith<true>(text, out);
}

QByteArray encode(const QString &text)
{
    if (text.isNull())
        return {};
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    if (const char *end = encodeTo(text, bytes.data())) {
        bytes.truncate(end - bytes.constData());
        return bytes;
    }
    return converterEncode(text);
}

QByteArray encode(const QString &text, bool &ok)
{
    if (text.isNull()) {
        ok = true;
        return {};
    }
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    if (const char *end = encodeTo(text, bytes.data())) {
        ok = true;   // the table holds only characters that come back from their pairs
        bytes.truncate(end - bytes.constData());
        return bytes;
    }
    bytes = converterEncode(text);
    ok = decode(bytes) == text;
    return bytes;
}

QString decode(QByteArrayView bytes)
{
    if (bytes.isNull())
        return {};
    if (bytes.size() <= kStackChars) {
        char16_t chars[kStackChars];
        if (const char16_t *end = decodeTo(bytes, chars))
            return QString(reinterpret_cast<const QChar *>(chars), end - chars);
    } else {
        QString text(bytes.size(), Qt::Uninitialized);
        char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
        if (const char16_t *end = decodeTo(bytes, begin)) {
            text.truncate(end - begin);
            return text;
        }
    }
    return converterDecode(bytes);
}

int charLength(QChar c)
{
    return c.unicode() < 0x80 ? 1 : 2;
}

int length(const QString &text)
{
    qsizetype n = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            ++n;
        else if (charPair(u) != kNone)
            n += 2;
        else
            return int(converterEncode(text).size());
    }
    return int(n);
}

int firstUnencodable(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80)
            continue;
        // A surrogate pair is outside the BMP and never in code page 950.
        if (c.isSurrogate())
            return i;
        if (charPair(c.unicode()) != kNone)
            continue;
        const QString one(c);
        const QByteArray b = converterEncode(one);
        if (b.size() != 2 || decode(b) != one)
            return i;
    }
    return -1;
}

QString encodable(const QString &text, QString *dropped)
{
    if (canEncode(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Surrogate pairs stay together so that a whole character is judged.
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (canEncode(ch))
            out += ch;
        else if (dropped)
            *dropped += ch;
        i += n - 1;
    }
    return out;
}

bool canEncode(const QString &text)
{
    return firstUnencodable(text) < 0;
}

int byteColumn(const QString &text, int pos)
{
    int col = 0;
    for (int i = 0; i < pos && i < text.size(); ++i)
        col += charLength(text.at(i));
    return col;
}

int charPosition(const QString &text, int col)
{
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int w = charLength(text.at(i));
        if (bytes + w > col)
            return i;
        bytes += w;
    }
    return int(text.size());
}

QString leftBytes(const QString &text, int maxBytes)
{
    return text.left(charPosition(text, maxBytes));
}

} // namespace Big5

QString PadLeftWith(const QString &Text, QChar Ch, int Width)
{
    const int missing = Width - Big5::length(Text);
    const int step = Big5::charLength(Ch);
    if (missing < step || Ch.isNull())
        return Text;
    return QString(missing / step, Ch) + Text;
}
