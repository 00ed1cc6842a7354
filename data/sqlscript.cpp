#include "sqlscript.h"

#include <cmath>

TSQLFieldGroup SQLFieldGroup(TFieldType t)
{
    switch (t) {
    case ftString: case ftDate: case ftTime: case ftDateTime:
        return sgText;
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftLargeint:
        return sgNumeric;
    default:
        return sgOther;
    }
}

QString SQLOperationText(TSQLOperation op)
{
    switch (op) {
    case soAND: return QStringLiteral(" AND ");
    case soOR: return QStringLiteral(" OR ");
    case soIgnore: break;
    }
    return QString();
}

QString SQLCommText(TSQLComm comm)
{
    switch (comm) {
    case scLIKE: return QStringLiteral(" LIKE ");
    case scEqual: return QStringLiteral(" = ");
    case scBig: return QStringLiteral(" > ");
    case scBigEqual: return QStringLiteral(" >= ");
    case scSmall: return QStringLiteral(" < ");
    case scSmallEqual: return QStringLiteral(" <= ");
    }
    return QString();
}

QString EscapeQuote(const QString &text, QChar quote)
{
    if (quote != QLatin1Char('\'') && quote != QLatin1Char('"') && quote != QLatin1Char(':'))
        return text;
    QString out = text;
    // From the end, so the positions still to be visited do not move.
    for (qsizetype i = out.size() - 1; i >= 0; --i)
        if (out[i] == quote)
            out.insert(i, quote);
    return out;
}

namespace {

// A text value as a literal. In a LIKE pattern a backslash is doubled and named as the escape character:
// PostgreSQL takes a bare backslash as its escape, SQLite as a character, so without it the two would select
// different rows for the same typed text.
QString quoted(const QString &value, bool like)
{
    if (value.contains(QChar(0)))
        throw EDatabaseError(QStringLiteral("A query value cannot hold the character NUL"));
    if (!like)
        return QLatin1Char('\'') + EscapeQuote(value, QLatin1Char('\'')) + QLatin1Char('\'');
    if (!value.contains(QLatin1Char('\\')))
        return QLatin1Char('\'') + EscapeQuote(value, QLatin1Char('\'')) + QStringLiteral("%'");
    QString pattern = value;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('\'') + EscapeQuote(pattern, QLatin1Char('\'')) + QStringLiteral("%' ESCAPE '\\'");
}

} // namespace

QString TSQLScript::Condition(const QString &column, const TField *field, bool link) const
{
    const QString join = SQLOperationText(FOperation);
    switch (SQLFieldGroup(field->DataType())) {
    case sgText: {
        if (field->DataType() == ftString) {
            // A master's empty or null text is compared as an empty text.
            return join + column + SQLCommText(FCommand) + quoted(field->AsString(), FCommand == scLIKE);
        }
        // A date, time or timestamp is written from its parsed value; it is compared as a value, since LIKE
        // on such a column is an error at PostgreSQL; a null master value selects nothing.
        const QString comm = FCommand == scLIKE ? SQLCommText(scEqual) : SQLCommText(FCommand);
        if (field->IsNull())
            return link ? join + column + comm + QStringLiteral("NULL") : QString();
        return join + column + comm + quoted(field->AsString(), false);
    }
    case sgNumeric: {
        const QString comm = FCommand == scLIKE ? SQLCommText(scEqual) : SQLCommText(FCommand);
        // Null (a master without a value) or a number no statement can spell: a comparison with NULL, which
        // every server accepts and which selects nothing.
        const QVariant &v = field->Value();
        if (!v.isValid() || (v.metaType().id() == QMetaType::Double && !std::isfinite(v.toDouble())))
            return link || v.isValid() ? join + column + comm + QStringLiteral("NULL") : QString();
        return join + column + comm + field->AsString();
    }
    case sgOther:
        break;
    }
    return QString();
}

QString TSQLScript::GetFieldCondition(const TField *field) const
{
    if (!field || !field->IsDataField())
        return QString();
    if (field->AsString().isEmpty())
        return QString();
    if (FOperation == soIgnore)
        return QString();
    const QString column = field->Origin().isEmpty() ? field->FieldName() : field->Origin();
    return Condition(column, field, false);
}

QString TSQLScript::GetLinkCondition(const QString &column, const TField *field) const
{
    if (!field || column.isEmpty())
        return QString();
    if (FOperation == soIgnore)
        return QString();
    return Condition(column, field, true);
}
