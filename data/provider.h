#pragma once
// What a client dataset needs of the place its records come from: the records of a statement in packets, a change
// log applied with an error limit, and the data request sent before an open. The in-memory provider of the tests,
// the PostgreSQL provider and the embedded SQLite provider all stand behind this interface.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// The field types the framework groups; a provider maps its server's types onto these.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftBoolean,
    ftDate, ftTime, ftDateTime, ftBytes, ftBlob,
    ftLargeint   // a 64-bit integer column; added last so the values above keep their numbers
};

// One column of a provider's result. Size: the byte size of a string column (0 when unbounded).
struct TProviderField
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;   // NOT NULL on the server
    bool InKey = false;      // part of the primary key of the table the changes resolve to
    bool ReadOnly = false;   // computed by the server, never written back
};

// A record as the provider hands it out and takes it back: one value per field, in field order; a null is an
// invalid QVariant. Values: QString for strings, qint64 for the integer types, double for float, currency and BCD,
// bool, QDate, QTime, QDateTime, QByteArray for bytes and blobs.
using TProviderRow = QList<QVariant>;

struct TProviderParam
{
    QString Name;
    QVariant Value;
};
using TProviderParams = QList<TProviderParam>;

class TRowPacker;

// Where a cursor may put records straight into the client's own storage: Row(count) hands out count null
// values for the next record, to be filled in place; Take(row) takes a whole record as it is. A sink that keeps
// records in the compact form of rowpack.h also hands out its Packer (null: values only); a cursor fills it with
// one record and calls TakePacked.
class IRowSink
{
public:
    virtual QVariant *Row(int count) = 0;
    virtual void Take(TProviderRow &&row) = 0;
    virtual TRowPacker *Packer() { return nullptr; }
    virtual void TakePacked(TRowPacker &) {}

protected:
    ~IRowSink() = default;
};

// An open result: fields known at once, records fetched packet by packet.
class IProviderCursor
{
public:
    virtual ~IProviderCursor() = default;
    virtual const QList<TProviderField> &Fields() const = 0;
    // Appends up to count records to rows; false once the result is exhausted (rows may still have received some).
    virtual bool Fetch(int count, QList<TProviderRow> &rows) = 0;
    // As Fetch, the records handed to sink; a cursor that makes its values one by one overrides it.
    virtual bool FetchInto(int count, IRowSink &sink)
    {
        QList<TProviderRow> rows;
        const bool more = Fetch(count, rows);
        for (TProviderRow &row : rows)
            sink.Take(std::move(row));
        return more;
    }
};

enum TUpdateKind { ukModify, ukInsert, ukDelete };

// One entry of a change log: the record as fetched (empty for an insert) and as it is now (empty for a delete).
struct TRecordUpdate
{
    TUpdateKind Kind = ukModify;
    TProviderRow Original;
    TProviderRow Current;
};

// A change log read where it lies, entry by entry, so a provider that keeps its rows itself copies what it takes
// without the log first being made into a list of rows. Values are valid while the apply runs.
class IChangeLog
{
public:
    virtual ~IChangeLog() = default;
    virtual int Size() const = 0;
    virtual TUpdateKind Kind(int index) const = 0;
    // The values as fetched (none for an insert) and as they are now (none for a delete): count of them at the result.
    virtual const QVariant *Original(int index, qsizetype &count) const = 0;
    virtual const QVariant *Current(int index, qsizetype &count) const = 0;
    // The entry as a list; a log that holds its rows as lists hands them out shared.
    virtual TRecordUpdate Update(int index) const
    {
        TRecordUpdate u;
        u.Kind = Kind(index);
        qsizetype n = 0;
        const QVariant *o = Original(index, n);
        if (o)
            u.Original = TProviderRow(o, o + n);
        const QVariant *c = Current(index, n);
        if (c)
            u.Current = TProviderRow(c, c + n);
        return u;
    }
};

// A record the provider refused, by its index in the change log, with the server's error code and message.
struct TReconcileError
{
    int Index = -1;
    int ErrorCode = 0;
    QString Message;
};

// The codes a provider gives the refusals a client handles by name; any other refusal keeps the server's code.
namespace ReconcileCode {
constexpr int ChangedMeanwhile = 1;       // the record was changed or deleted by someone else meanwhile
constexpr int DuplicateOnInsert = 9729;
constexpr int DuplicateOnUpdate = 9996;
} // namespace ReconcileCode

class IDataProvider
{
public:
    virtual ~IDataProvider() = default;
    // Opens the records of sql with params; an empty sql means the statement named by the last data request.
    virtual std::unique_ptr<IProviderCursor> Open(const QString &sql, const TProviderParams &params) = 0;
    // Applies the change log to the provider's table, stopping after more than maxErrors refusals (-1: no limit).
    // Refused records go to errors; the number of refusals is returned. Nothing refused is written.
    // With a limit (maxErrors >= 0), passing it writes nothing of the whole log, as a rolled-back transaction:
    // the client then keeps every change in its log. Without one, every record not refused is written.
    virtual int ApplyUpdates(const QList<TProviderField> &fields, const QList<TRecordUpdate> &delta, int maxErrors,
                             QList<TReconcileError> &errors) = 0;
    // As ApplyUpdates, the change log read in place; by default it is made into a list for ApplyUpdates.
    virtual int ApplyChanges(const QList<TProviderField> &fields, const IChangeLog &log, int maxErrors,
                             QList<TReconcileError> &errors)
    {
        QList<TRecordUpdate> delta;
        delta.reserve(log.Size());
        for (int i = 0; i < log.Size(); ++i)
            delta.append(log.Update(i));
        return ApplyUpdates(fields, delta, maxErrors, errors);
    }
    // A request the client sends before an open (the statement text among its values); the answer is the provider's.
    virtual QVariant DataRequest(const QVariant &data) = 0;
};
