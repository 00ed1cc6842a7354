#include "big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

QByteArray encode(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    return encoder().encode(text);
}

QByteArray encode(const QString &text, bool &ok)
{
    if (isAscii(text)) {
        ok = true;
        return text.toLatin1();
    }
    QByteArray bytes = encoder().encode(text);
    ok = decode(bytes) == text;
    return bytes;
}

QString decode(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    return decoder().decode(bytes);
}

int charLength(QChar c)
{
    return c.unicode() < 0x80 ? 1 : 2;
}

int length(const QString &text)
{
    if (isAscii(text))
        return int(text.size());
    return int(encode(text).size());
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
        const QString one(c);
        const QByteArray b = encode(one);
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
