#pragma once
// The received applications on a server: intake numbers that desks importing at the same time never share, the
// import of an application with its test items in one transaction, its export back to the record, and the
// search by typed query-by-form values.

#include "intakeschema.h"

#include <app/record/applyrecord.h>
#include <data/sqlscript.h>
#include <remote/database.h>

#include <QDate>
#include <QList>
#include <QString>

// An application the server would not take (its number already used, a value it refused); nothing of it
// was written.
KDX_DECLARE_EXCEPTION(EIntakeRefused, Exception);

// One typed query value: Key a column (a field key of the application, INTAKE_NO or INTAKE_DATE), Text what a
// clerk types into that field in query mode (a date as 2026/02/28), Script the field's query-by-form settings
// (a date range is two conditions on INTAKE_DATE, >= and <=).
struct TIntakeCondition
{
    QString Key;
    QString Text;
    TSQLScript Script{soAND, scLIKE};
};

// A received application as stored.
struct TIntakeEntry
{
    qint64 IntakeNo = 0;
    QDate IntakeDate;
    TApplyRecord Application;
};

// One application of a batch import and how it went: Imported; refused by its values or by the server
// (Refused, nothing written); failed (Message; when the server is gone since, it may have arrived); or Unknown
// (the connection failed before the server told, so it may have arrived).
struct TIntakeImport
{
    TApplyRecord Application;
    qint64 IntakeNo = 0;
    enum TOutcome { Imported, Refused, Failed, Unknown } Outcome = Failed;
    QString Message;
};

class TIntakeStore
{
public:
    // Works on Session (not owned); the tables are made when missing (EIntakeSchemaError when they cannot be).
    explicit TIntakeStore(TServerSession &Session);

    TServerSession &Session() const { return FSession; }

    // Count new intake numbers, ascending; never handed out again, by any desk. A number left unused stays a gap.
    QList<qint64> ReserveNumbers(int Count);
    qint64 ReserveNumber() { return ReserveNumbers(1).constFirst(); }

    // Stores the application and its test items under IntakeNo in one transaction: all of it or nothing.
    // A number already in the table is refused by the table's key (EIntakeRefused), never merged; any other
    // failure is rolled back and raised.
    void Import(const TApplyRecord &Application, qint64 IntakeNo, const QDate &IntakeDate = QDate::currentDate());
    // Each application as Import stores it, each in a transaction of its own, all of them sent to the server
    // before its answers are awaited; each one's outcome is set. Raises only when the store cannot be used at all.
    void ImportAll(QList<TIntakeImport> &Imports, const QDate &IntakeDate = QDate::currentDate());

    // The application received under IntakeNo; false when there is none.
    bool Export(qint64 IntakeNo, TIntakeEntry &Entry);

    // Whether Key names a column a condition may use.
    static bool IsQueryKey(const QString &Key);
    // The applications matching every condition (joined as their scripts say), in intake-number order.
    // An unknown key or a text its column cannot take raises EIntakeRefused / EConvertError; typed text
    // reaches the statement only as a quoted value.
    QList<TIntakeEntry> Find(const QList<TIntakeCondition> &Conditions);
    // The WHERE conditions Find uses (each beginning with its join), for the window and the tests.
    QString FindConditions(const QList<TIntakeCondition> &Conditions) const;

    // The record's values as the table's row, and back.
    static TProviderRow MasterRow(const TApplyRecord &Application, qint64 IntakeNo, const QDate &IntakeDate);
    // The test items' rows (in IntakeItemColumns() order); EIntakeRefused for a value no server can keep.
    static QList<TProviderRow> ItemRows(const TApplyRecord &Application, qint64 IntakeNo);
    static void FromMasterRow(const TProviderRow &Row, TIntakeEntry &Entry);
    // A line list as one text: every line ends in CR LF, so empty lines at the end are kept.
    static QString LinesColumnText(const QStringList &Lines);

private:
    QList<TIntakeEntry> Select(const QString &Where, const TProviderParams &Params);

    TServerSession &FSession;
    TIntakeDialect FDialect;
    QList<TProviderField> FMasterFields;
    QList<TProviderField> FItemFields;
};
