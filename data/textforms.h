#pragma once
// The one text form of each kind of value: what a field's AsString gives, what its text writer reads and what
// the query builder writes into a statement. Dates are year/month/day ("2026/02/28"), times "13:05:09",
// numbers plain decimals with a point and no grouping ("-1234.5").

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

namespace DataText {

QString FormatInteger(qint64 value);
// The shortest text that reads back as the same double, never in exponent form.
QString FormatFloat(double value);
QString FormatDate(QDate value);
QString FormatTime(QTime value);
QString FormatDateTime(const QDateTime &value);
QString FormatBoolean(bool value);

// Each parser accepts its form with blanks around it and nothing else; false leaves value unchanged.
bool ParseInteger(QStringView text, qint64 &value);
bool ParseFloat(QStringView text, double &value);   // finite values only
bool ParseDate(QStringView text, QDate &value);      // year 1-9999, month and day of 1 or 2 digits
bool ParseTime(QStringView text, QTime &value);      // hours:minutes, seconds optional
bool ParseDateTime(QStringView text, QDateTime &value);   // a date, optionally a blank and a time
bool ParseBoolean(QStringView text, bool &value);    // True/False, T/F, Yes/No, Y/N, 1/0, any case

} // namespace DataText
