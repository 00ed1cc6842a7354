#pragma once
// The tables of received applications: one row per application with every field of the application record,
// its intake number and date, and one row per test item keyed by intake number and position. Column names are
// the exchange file's keys.

#include <app/record/applyrecord.h>

#include <remote/database.h>

#include <QList>
#include <QString>
#include <QStringList>

inline const QString kIntakeTable = QStringLiteral("KDX_INTAKE");
inline const QString kIntakeItemTable = QStringLiteral("KDX_INTAKE_ITEM");
inline const QString kIntakeNoColumn = QStringLiteral("INTAKE_NO");
inline const QString kIntakeDateColumn = QStringLiteral("INTAKE_DATE");
inline const QString kItemNoColumn = QStringLiteral("ITEM_NO");
// The intake numbers: a sequence on PostgreSQL, a counter row on the embedded database.
inline const QString kIntakeSequence = QStringLiteral("KDX_INTAKE_NO_SEQ");
inline const QString kIntakeCounterTable = QStringLiteral("KDX_INTAKE_COUNTER");

enum TIntakeDialect { idPostgreSQL, idSQLite };
TIntakeDialect IntakeDialect(TServerSession &Session);

// One column of the received-application table and the record field it holds (none for the number and date).
struct TIntakeColumn
{
    QString Name;
    const TFieldInfo *Field = nullptr;
};
// INTAKE_NO, INTAKE_DATE, then the fields of the applicant, product and sampling groups in table order.
const QList<TIntakeColumn> &IntakeColumns();
// INTAKE_NO, ITEM_NO, R_ID, R_NAME.
QStringList IntakeItemColumns();

// A refusal to make the tables (the account may not create them, or the server failed).
KDX_DECLARE_EXCEPTION(EIntakeSchemaError, ERemoteError);

// Creates the tables and the numbering when any is missing; tables already there are left as they are, so an
// account without the right to create them works once they exist. Raises EIntakeSchemaError.
void EnsureIntakeTables(TServerSession &Session);

// Whether the test items' key to their application is checked only at commit, so a save may write the items
// before their application. A PostgreSQL table made with the key checked at once has its key changed (false
// when the account may not); an embedded table made so stays so (false).
bool IntakeItemKeyDeferred(TServerSession &Session);
