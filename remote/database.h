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

class TServerSession : public IDataBase
{
public:
    // The name the server gives itself; empty when it has none (the caller then shows the computer name).
    virtual QString GetServerName() = 0;
    // The provider of that name, made on first use and owned by the session. The name is the table its changes
    // resolve to; its statement comes with the data request or the open.
    virtual IDataProvider *GetProvider(const QString &ProviderName) = 0;
};

// Reconcile codes of refused records.
constexpr int kErrChangedMeanwhile = ReconcileCode::ChangedMeanwhile;   // changed or deleted by another user since it was read
constexpr int kErrKeyOnInsert = ReconcileCode::DuplicateOnInsert;      // unique violation while inserting
constexpr int kErrKeyOnUpdate = ReconcileCode::DuplicateOnUpdate;      // unique violation while updating

// A provider's request value: [4096, 4097, SQL text]. Returns true and the text when data is such a request.
bool ParseStatementRequest(const QVariant &data, QString &sql);
