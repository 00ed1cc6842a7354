#pragma once
// Text in code page 950 (Big5): every length, limit and caret column of the system counts these bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Big5 {

// Encodes to code page 950. Characters it cannot hold come out as '?'; check canEncode() first where that matters.
QByteArray encode(const QString &text);
// The bytes of the text, and in ok whether the whole text comes back unchanged from them.
QByteArray encode(const QString &text, bool &ok);
QString decode(QByteArrayView bytes);

// For callers that build text of their own: the text's bytes written at out, which has room for two bytes a
// character; returns the end of what was written, or nullptr when a character is one that only the shared
// converter knows how to write (encode() then gives its bytes; out holds a part).
char *encodeTo(QStringView text, char *out);
// The same for one line of a file: nullptr also for a text that holds a line break (CR or LF).
char *encodeLineTo(QStringView text, char *out);

// The shared converter alone, without the table that answers for it: what every conversion above must agree with.
QByteArray converterEncode(QStringView text);
QString converterDecode(QByteArrayView bytes);

// Byte length of the text in code page 950 (ASCII 1, a double-byte character 2).
int length(const QString &text);
int charLength(QChar c);

// True when every character survives a round trip through code page 950.
bool canEncode(const QString &text);
// Index of the first character that code page 950 cannot hold, or -1.
int firstUnencodable(const QString &text);
// The text without the characters code page 950 cannot hold; those go to dropped when given.
QString encodable(const QString &text, QString *dropped = nullptr);

// Byte column of character position pos (pos in [0, text.size()]).
int byteColumn(const QString &text, int pos);
// Character position at byte column col; a column inside a double-byte character gives that character's start.
int charPosition(const QString &text, int col);
// The longest head of text that fits in maxBytes without splitting a double-byte character.
QString leftBytes(const QString &text, int maxBytes);

} // namespace Big5

// Text with Ch put in front as often as needed to make it Width Big5 bytes long; a text already that long or
// longer (or a Width of 0) comes back unchanged.
QString PadLeftWith(const QString &Text, QChar Ch, int Width);
