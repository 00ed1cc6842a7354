/*
 * Finds colon-marked parameters in a single left-to-right pass over the statement, then derives
 * the distinct names from those hits. Start and Length refer to the text as passed in, so
 * replacing references from the last to the first keeps the remaining positions valid.
 */
#include "sqlparams.h"

namespace {

bool endsName(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(')')
           || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool isQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

} // namespace

QList<TSQLParamRef> ScanSQLParams(const QString &Sql)
{
    QList<TSQLParamRef> refs;
    bool literal = false;
    const qsizetype n = Sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Sql.at(i);
        if (isQuote(c)) {
            literal = !literal;
            ++i;
            continue;
        }
        if (literal || c != QLatin1Char(':')) {
            ++i;
            continue;
        }
        if (i + 1 < n && Sql.at(i + 1) == QLatin1Char(':')) {
            i += 2;
            continue;
        }
        const qsizetype start = i;
        qsizetype j = i + 1;
        // Quotes inside a name toggle the same flag as those outside, so a blank between them does
        // not end it: :"a b", gives the name a b with Length 6.
        while (j < n) {
            const QChar d = Sql.at(j);
            if (isQuote(d))
                literal = !literal;
            else if (!literal && endsName(d))
                break;
            ++j;
        }
        QString name = Sql.mid(start + 1, j - start - 1);
        for (QChar q : {QLatin1Char('\''), QLatin1Char('"')}) {
            if (name.startsWith(q))
                name.remove(0, 1);
            if (name.endsWith(q))
                name.chop(1);
        }
        // A colon with no name after it yields no entry.
        if (!name.isEmpty())
            refs.append({name, start, j - start});
        // The ending character is read again by the outer loop; j is at least i + 1, so the scan
        // moves on.
        i = j;
    }
    return refs;
}

QStringList SQLParamNames(const QString &Sql)
{
    QStringList names;
    for (const TSQLParamRef &r : ScanSQLParams(Sql))
        if (!names.contains(r.Name))
            names << r.Name;
    return names;
}
