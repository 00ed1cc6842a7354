#pragma once
// The remote data core: a data core over a remote query, saving through the connection's server transaction.
// Refused records are told through the reconcile message, which the window layer shows in a message box.

#include "connection.h"
#include "hrquery.h"

#include <data/datacore.h>

#include <QPointer>

#include <functional>

// How a refused record's message reaches the user; the window layer installs a message box. Without one the
// message goes to the warning log only.
using TReconcileMessageHandler = std::function<void(const QString &Text)>;
void SetReconcileMessageHandler(TReconcileMessageHandler handler);
void ShowReconcileMessage(const QString &Text);
// The message of a refused record by the server's code.
QString ReconcileMessageText(int ErrorCode, const QString &Message);

class THrCore : public THCustomCore
{
    Q_OBJECT
public:
    explicit THrCore(QObject *owner = nullptr);
    ~THrCore() override;

    // The query in use: the internal one ("DataSet", owned by the core) unless another was assigned.
    THrQuery *DataSet() const { return FDataSet ? FDataSet : FInternalQuery; }
    // None restores the internal query.
    void SetDataSet(THrQuery *query);
    THrQuery *InternalQuery() const { return FInternalQuery; }

    TCustomRemoteServer *RemoteServer() const { return FRemoteServer; }
    void SetRemoteServer(TCustomRemoteServer *server);
    const QString &ProviderName() const { return FProviderName; }
    void SetProviderName(const QString &name);
    int PacketRecords() const { return FPacketRecords; }
    void SetPacketRecords(int count);

    // The reconcile handler of the query in use (the built-in one unless replaced).
    TReconcileErrorEvent OnReconcileError() const;
    void SetOnReconcileError(TReconcileErrorEvent handler);

    void SQLChanged() override;
    bool HasChanges() override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void ApplyChanges() override;
    void CancelChanges() override;

private:
    friend class THrQuery;
    void QueryGone(THrQuery *query);
    void BindQuery(THrQuery *query);
    IDataBase *DataBase() const;
    void InstallOwnReconcile(THrQuery *query);

    THrQuery *FInternalQuery = nullptr;     // owned (child)
    THrQuery *FDataSet = nullptr;           // the assigned one, not owned; null: the internal one
    QPointer<TCustomRemoteServer> FRemoteServer;
    QString FProviderName;
    int FPacketRecords = 5;
};
