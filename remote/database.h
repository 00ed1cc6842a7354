#pragma once
// A session on a database server as the remote layer sees it: its transaction interface, its name, and its
// data providers by name. The PostgreSQL and the embedded SQLite sessions stand behind it.

#include <data/provider.h>
#include <frame/exceptions.h>

#include <QString>

// A failure of a server, a connection or a statement; the message never holds an account or a password.
KDX_DECLARE_EXCEPTION(ERemoteError, Exception);

// The server's transaction interface. Every failure raises ERemoteError.
class IDataBase
{
public:
    virtual ~IDataBase() = default;
    virtual void StartTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    virtual bool GetInTrans() = 0;
};

// The changes of one table in a save of several tables.
struct TTableChanges
{
    QString ProviderName;
    QList<TProviderField> Fields;
    QList<TRecordUpdate> Delta;
};

// A record refused in a save of several tables: the table's place in the save, and the record's refusal.
struct TTableRefusal
{
    int Table = -1;
    TReconcileError Error;
};

// The outcome of one save among several: written; refused (nothing of it written, the refusals by table and
// record); failed with Message (not written as far as the session knows; when the connection is lost meanwhile,
// the caller cannot tell whether it arrived); or unknown (sent, and the connection failed before the server
// told how it went).
enum TSaveResultKind { srDone, srRefused, srFailed, srUnknown };
struct TSaveResult
{
    TSaveResultKind Kind = srDone;
    QList<TTableRefusal> Refused;
    QString Message;
};

class TServerSession : public IDataBase
{
public:
    // Applies the tables' changes in their order in one transaction of its own: committed when no record is
    // refused, else rolled back whole and the refusals returned (the first one at least, by table and record).
    // Any other failure rolls back and raises ERemoteError. Raises when a transaction is already open. A server
    // may send the whole save at once; the result is the same as applying the tables one by one.
    virtual QList<TTableRefusal> ApplyTransaction(const QList<TTableChanges> &Changes);
    // Several saves in their order, each as ApplyTransaction applies it, in a transaction of its own: a save
    // refused or failed leaves the others as they go. A server may send them all before it reads the outcomes.
    virtual QList<TSaveResult> ApplyTransactions(const QList<QList<TTableChanges>> &Saves);

    // The name the server gives itself; empty when it has none (the caller then shows the computer name).
    virtual QString GetServerName() = 0;
    // The provider of that name, made on first use and owned by the session. The name is the table its changes
    // resolve to; its statement comes with the data request or the open.
    virtual IDataProvider *GetProvider(const QString &ProviderName) = 0;

protected:
    // A save's outcome from its apply (a call that returns the refusals): done, refused, or failed with the
    // message it raised.
    template <typename Apply>
    static TSaveResult OutcomeOf(Apply &&apply)
    {
        TSaveResult r;
        try {
            r.Refused = apply();
            r.Kind = r.Refused.isEmpty() ? srDone : srRefused;
        } catch (const ERemoteError &e) {
            r.Kind = srFailed;
            r.Message = e.Message();
        }
        return r;
    }
    // A transaction asked for in the wrong state, in the same words on every server.
    void CheckNotInTrans();   // raises when one is already open
    [[noreturn]] static void ThrowNothingToCommit();
    [[noreturn]] static void ThrowNothingToRollback();
};

// Reconcile codes of refused records.
constexpr int kErrChangedMeanwhile = ReconcileCode::ChangedMeanwhile;   // changed or deleted by another user since it was read
constexpr int kErrKeyOnInsert = ReconcileCode::DuplicateOnInsert;      // unique violation while inserting
constexpr int kErrKeyOnUpdate = ReconcileCode::DuplicateOnUpdate;      // unique violation while updating

// A provider's request value: [4096, 4097, SQL text]. Returns true and the text when data is such a request.
bool ParseStatementRequest(const QVariant &data, QString &sql);

// Why a save cannot go to its table, in the same words on every server.
void CheckTableNamed(const QString &ProviderName);   // raises when the provider names no table
[[noreturn]] void ThrowNoSuchTable(const QString &ProviderName);
[[noreturn]] void ThrowNoPrimaryKey(const QString &ProviderName);
[[noreturn]] void ThrowKeyColumnMissing(const QString &ProviderName, const QString &Column);
