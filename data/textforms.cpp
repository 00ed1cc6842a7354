/*
 * Converts integers, floats, dates, times and booleans to text and back without consulting the
 * locale. The number, date and time formatters write ASCII into a stack buffer; the put helpers
 * return the position after what they wrote, so a date and a time can be chained. The parsers,
 * except the boolean one, copy the trimmed text into a buffer and pass pointer ranges to dateOf,
 * timeOf or from_chars. The caller's variable is assigned only after the last check has passed.
 */
#include "textforms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace DataText {

namespace {

// The ASCII bytes of a trimmed text, or false when it holds anything else (full-width digits included).
bool asciiTrimmed(QStringView text, char *buf, qsizetype cap, qsizetype &len)
{
    text = text.trimmed();
    // A text longer than the buffer is refused, not cut. The copied bytes get no terminator, so
    // callers must work with len.
    if (text.size() > cap)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c > 0x7F)
            return false;
        buf[i] = char(c);
    }
    len = text.size();
    return true;
}

// Needs v in 0 to 99: 7 gives "07", while 100 would put ':' in the first place.
char *put2(char *p, int v)
{
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
}

char *putDate(char *p, QDate d)
{
    int y = d.year();
    if (y < 0) {
        *p++ = '-';
        y = -y;
    }
    // Year 2026 gives '2', then 2026 / 100 % 10 = '0', then "26". A fifth digit has no place in
    // that scheme, so longer years go through to_chars.
    if (y > 9999)
        p = std::to_chars(p, p + 12, y).ptr;
    else {
        *p++ = char('0' + y / 1000);
        *p++ = char('0' + y / 100 % 10);
        p = put2(p, y % 100);
    }
    *p++ = '/';
    p = put2(p, d.month());
    *p++ = '/';
    return put2(p, d.day());
}

// Milliseconds are dropped: 13:05:09.750 becomes "13:05:09".
char *putTime(char *p, QTime t)
{
    p = put2(p, t.hour());
    *p++ = ':';
    p = put2(p, t.minute());
    *p++ = ':';
    return put2(p, t.second());
}

// Digits [from, to) as a number; false when empty, too long or not all digits.
bool digits(const char *from, const char *to, int minLen, int maxLen, int &value)
{
    // The callers ask for at most 4 digits, so v cannot overflow.
    const auto n = to - from;
    if (n < minLen || n > maxLen)
        return false;
    int v = 0;
    for (const char *p = from; p < to; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    value = v;
    return true;
}

bool dateOf(const char *s, const char *e, QDate &value)
{
    const char *a = std::find(s, e, '/');
    if (a == e)
        return false;
    const char *b = std::find(a + 1, e, '/');
    if (b == e)
        return false;
    int y, m, d;
    // A third slash, as in "2026/2/3/4", stays in the day's range and fails in digits. Year "0000"
    // passes digits and is stopped by y < 1.
    if (!digits(s, a, 1, 4, y) || !digits(a + 1, b, 1, 2, m) || !digits(b + 1, e, 1, 2, d) || y < 1)
        return false;
    // The digit counts still allow 2026/02/30; isValid turns it away.
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    value = date;
    return true;
}

bool timeOf(const char *s, const char *e, QTime &value)
{
    const char *a = std::find(s, e, ':');
    if (a == e)
        return false;
    // Without a second colon b equals e, so the minutes run to the end and sec stays 0: "13:05" is
    // 13:05:00. In "13:05:" b is not e, and the empty seconds are refused.
    const char *b = std::find(a + 1, e, ':');
    int h, m, sec = 0;
    if (!digits(s, a, 1, 2, h) || !digits(a + 1, b, 2, 2, m))
        return false;
    if (b != e && !digits(b + 1, e, 2, 2, sec))
        return false;
    const QTime t(h, m, sec);
    if (h > 23 || m > 59 || sec > 59 || !t.isValid())
        return false;
    value = t;
    return true;
}

} // namespace

QString FormatInteger(qint64 value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString FormatFloat(double value)
{
    if (value == 0)
        return QStringLiteral("0");   // also for -0, which would read "-0"
    // In fixed notation the largest doubles take 309 digits and the smallest well over 300 after
    // the point, so 400 leaves room.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString::number(value, 'g', 17);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString FormatDate(QDate value)
{
    if (!value.isValid())
        return QString();
    char buf[24];
    char *p = putDate(buf, value);
    return QString::fromLatin1(buf, p - buf);
}

QString FormatTime(QTime value)
{
    if (!value.isValid())
        return QString();
    char buf[12];
    char *p = putTime(buf, value);
    return QString::fromLatin1(buf, p - buf);
}

QString FormatDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    char buf[40];
    char *p = putDate(buf, value.date());
    *p++ = ' ';
    p = putTime(p, value.time());
    return QString::fromLatin1(buf, p - buf);
}

QString FormatBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool ParseInteger(QStringView text, qint64 &value)
{
    char buf[32];
    qsizetype n = 0;
    if (!asciiTrimmed(text, buf, sizeof buf, n) || n == 0)
        return false;
    const char *s = buf;
    // from_chars does not accept a leading plus, so it is skipped here. In "+-5" the plus is kept,
    // which makes the conversion fail instead of yielding -5.
    if (*s == '+' && n > 1 && buf[1] != '-')
        ++s;
    qint64 v = 0;
    const auto r = std::from_chars(s, buf + n, v);
    // ec reports overflow or no digits; the pointer test refuses leftovers, as in "12.5" or
    // "12abc".
    if (r.ec != std::errc() || r.ptr != buf + n)
        return false;
    value = v;
    return true;
}

bool ParseFloat(QStringView text, double &value)
{
    char buf[400];
    qsizetype n = 0;
    if (!asciiTrimmed(text, buf, sizeof buf, n) || n == 0)
        return false;
    const char *s = buf;
    if (*s == '+' && n > 1 && buf[1] != '-')
        ++s;
    double v = 0;
    const auto r = std::from_chars(s, buf + n, v, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which isfinite refuses. Exponent input such as "1e3"
    // is accepted, though FormatFloat does not write it.
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseDate(QStringView text, QDate &value)
{
    char buf[24];
    qsizetype n = 0;
    return asciiTrimmed(text, buf, sizeof buf, n) && dateOf(buf, buf + n, value);
}

bool ParseTime(QStringView text, QTime &value)
{
    char buf[16];
    qsizetype n = 0;
    return asciiTrimmed(text, buf, sizeof buf, n) && timeOf(buf, buf + n, value);
}

bool ParseDateTime(QStringView text, QDateTime &value)
{
    char buf[40];
    qsizetype n = 0;
    if (!asciiTrimmed(text, buf, sizeof buf, n))
        return false;
    const char *e = buf + n;
    // The first blank ends the date. Without one sp equals e, the whole text is the date and the
    // time stays midnight.
    const char *sp = std::find(static_cast<const char *>(buf), e, ' ');
    QDate d;
    if (!dateOf(buf, sp, d))
        return false;
    QTime t(0, 0);
    if (sp != e) {
        const char *ts = sp;
        // Several blanks may separate the parts. The text was trimmed, so a blank found here is
        // followed by something else before e.
        while (ts < e && *ts == ' ')
            ++ts;
        if (!timeOf(ts, e, t))
            return false;
    }
    value = QDateTime(d, t);
    return true;
}

bool ParseBoolean(QStringView text, bool &value)
{
    // Whole words are compared, so "tr" is neither true nor false and fails.
    const QStringView t = text.trimmed();
    static const char *const yes[] = {"true", "t", "yes", "y", "1"};
    static const char *const no[] = {"false", "f", "no", "n", "0"};
    for (const char *w : yes)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            value = true;
            return true;
        }
    for (const char *w : no)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            value = false;
            return true;
        }
    return false;
}

} // namespace DataText
