#pragma once
// Query-by-form: how the value typed into an entry control becomes one condition line of a WHERE clause, and
// how a detail is tied to its master's record. Values reach a statement only in their one text form, text
// inside quotes with every quote doubled; a condition never holds anything else that was typed.

#include "fields.h"

#include <QChar>
#include <QString>

enum TSQLOperation : quint8 { soAND, soOR, soIgnore };
enum TSQLComm : quint8 { scLIKE, scEqual, scBig, scBigEqual, scSmall, scSmallEqual };

// How a field's values are written into a condition: quoted, bare, or not at all.
enum TSQLFieldGroup { sgText, sgNumeric, sgOther };
TSQLFieldGroup SQLFieldGroup(TFieldType t);

QString SQLOperationText(TSQLOperation op);   // " AND ", " OR ", empty
QString SQLCommText(TSQLComm comm);           // " LIKE ", " = ", " > ", " >= ", " < ", " <= "

// The text with every occurrence of quote doubled; quote must be "'", '"' or ':' (any other leaves it unchanged).
QString EscapeQuote(const QString &text, QChar quote);

// The query-by-form settings an entry control carries.
class TSQLScript
{
public:
    TSQLScript() = default;
    TSQLScript(TSQLOperation operation, TSQLComm command) : FOperation(operation), FCommand(command) {}

    TSQLOperation Operation() const { return FOperation; }
    void SetOperation(TSQLOperation op) { FOperation = op; }
    TSQLComm Command() const { return FCommand; }
    void SetCommand(TSQLComm comm) { FCommand = comm; }
    void Assign(const TSQLScript &source) { *this = source; }
    bool operator==(const TSQLScript &) const = default;

    // The condition for the value held in field (the blank query record); empty when it adds none.
    QString GetFieldCondition(const TField *field) const;
    // A condition on column of a detail, with the value of a master's field; empty when it adds none.
    QString GetLinkCondition(const QString &column, const TField *field) const;

private:
    QString Condition(const QString &column, const TField *field, bool link) const;

    TSQLOperation FOperation = soAND;
    TSQLComm FCommand = scLIKE;
};
