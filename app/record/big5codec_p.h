#pragma once
// Code page 950 conversion for the exchange file's many short values: one converter per thread instead of
// one per call, and a whole-value round trip as the check that the text survives.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace Big5Codec {

inline bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

inline bool isAscii(const QByteArray &b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

inline QString decode(const QByteArray &b)
{
    if (isAscii(b))
        return QString::fromLatin1(b);
    thread_local QStringDecoder dec("windows-950", QStringConverter::Flag::Stateless);
    return dec.decode(b);
}

// The bytes of the text, and in ok whether every character came through unchanged.
inline QByteArray encode(const QString &s, bool &ok)
{
    if (isAscii(s)) {
        ok = true;
        return s.toLatin1();
    }
    thread_local QStringEncoder enc("windows-950", QStringConverter::Flag::Stateless);
    QByteArray b = enc.encode(s);
    ok = decode(b) == s;
    return b;
}

} // namespace Big5Codec
