/*
 * Overloads PrintTo for Qt types inside Qt's namespace, where gtest finds them by
 * argument-dependent lookup; strings come out quoted, byte arrays as spaced hex, and lists as
 * bracketed, comma-separated quoted items.
 */
#pragma once
// Lets gtest print QString and friends as readable UTF-8 (Chinese included).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toUtf8().constData() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << '"' << b.toHex(' ').constData() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l.at(i).toUtf8().constData() << '"';
    *os << ']';
}
QT_END_NAMESPACE
