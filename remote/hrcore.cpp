/*
 * Ties a core to the query that carries its data and runs the server transaction around a save of
 * the whole tree of cores. The core keeps its own copy of the SQL, server, provider name and
 * packet size, passes changes to the query in use, and hands over the full set when another query
 * takes its place. A save runs StartTransaction, then ApplyChanges on the cores, then Commit, or
 * Rollback after a failure; in between, the queries hold applied changes in their logs.
 */
#include "hrcore.h"

#include "connection.h"
#include "database.h"

#include <QtGlobal>

namespace {
// One handler serves the whole program; setting an empty one sends the messages back to the Qt
// warning log.
TReconcileMessageHandler &messageHandler()
{
    static TReconcileMessageHandler handler;
    return handler;
}
} // namespace

void SetReconcileMessageHandler(TReconcileMessageHandler handler) { messageHandler() = std::move(handler); }

void ShowReconcileMessage(const QString &Text)
{
    if (messageHandler())
        messageHandler()(Text);
    else
        qWarning("%s", qUtf8Printable(Text));
}

// The three known codes have fixed texts and drop Message. Any other code shows both parts split
// by a carriage return: code 7 with "x" gives "錯誤訊息：x", then "錯誤代號：7".
QString ReconcileMessageText(int ErrorCode, const QString &Message)
{
    switch (ErrorCode) {
    case ReconcileCode::ChangedMeanwhile: return QStringLiteral("資料已被其他使用者異動,資料無法更新,");
    case ReconcileCode::DuplicateOnInsert: return QStringLiteral("鍵值重覆,資料無法新增！");
    case ReconcileCode::DuplicateOnUpdate: return QStringLiteral("鍵值重覆,資料無法更新！");
    default:
        return QStringLiteral("錯誤訊息：") + Message + QLatin1Char('\r') + QStringLiteral("錯誤代號：")
               + QString::number(ErrorCode);
    }
}

THrCore::THrCore(QObject *owner) : THCustomCore(owner)
{
    FInternalQuery = new THrQuery(this);
    FInternalQuery->setObjectName(QStringLiteral("DataSet"));
    FInternalQuery->SetPacketRecords(FPacketRecords);
    FInternalQuery->SetCore(this);
    SetCoreDataSet(FInternalQuery);
    InstallOwnReconcile(FInternalQuery);
}

// A query set from outside is not owned, so only its link to this core is cut. The internal one is
// deleted here, while this class's members still exist, and not left to QObject's later cleanup of
// children.
THrCore::~THrCore()
{
    if (FDataSet)
        FDataSet->SetCore(nullptr);
    FDataSet = nullptr;
    FInternalQuery->SetCore(nullptr);
    delete FInternalQuery;
    FInternalQuery = nullptr;
}

void THrCore::InstallOwnReconcile(THrQuery *query)
{
    // Captures nothing, so it does not depend on the core's lifetime, and it leaves the reconcile
    // action as the caller passed it.
    query->OnReconcileError = [](TClientDataSet *, EReconcileError &E, TUpdateKind, TReconcileAction &) {
        ShowReconcileMessage(ReconcileMessageText(E.ErrorCode(), E.Message()));
    };
}

// Null goes back to the internal query. An outside query that is replaced loses its link to the
// core, while the internal one keeps it and waits for its next turn.
void THrCore::SetDataSet(THrQuery *query)
{
    THrQuery *next = query ? query : FInternalQuery;
    THrQuery *old = DataSet();
    if (next == old)
        return;
    if (old != FInternalQuery)
        old->SetCore(nullptr);
    FDataSet = next == FInternalQuery ? nullptr : next;
    BindQuery(next);
}

// Overwrites the query's own SQL and settings with the core's. The reconcile handler is not among
// them: it stays with the query it was set on.
void THrCore::BindQuery(THrQuery *query)
{
    query->SQL().BeginUpdate();
    query->SQL().Assign(SQL().Lines());
    query->SQL().EndUpdate();
    query->SetRemoteServer(FRemoteServer);
    query->SetProviderName(FProviderName);
    query->SetPacketRecords(FPacketRecords);
    query->SetUSERMan(USERMan());
    query->SetCore(this);
    SetCoreDataSet(query);
}

void THrCore::QueryGone(THrQuery *query)
{
    // The query in use goes: the internal one takes its place.
    if (query != FDataSet)
        return;
    // Does not go through SetDataSet, which would still call into the query that is going.
    FDataSet = nullptr;
    // The setters reach only the query in use, so the internal one may hold outdated settings and
    // needs the full set again.
    BindQuery(FInternalQuery);
}

void THrCore::SetRemoteServer(TCustomRemoteServer *server)
{
    if (server == FRemoteServer)
        return;
    // Kept in the core as well as in the query, so that BindQuery can give it to a query set
    // later.
    FRemoteServer = server;   // QPointer: none once the connection goes
    DataSet()->SetRemoteServer(server);
}

void THrCore::SetProviderName(const QString &name)
{
    if (name == FProviderName)
        return;
    FProviderName = name;
    DataSet()->SetProviderName(name);
}

void THrCore::SetPacketRecords(int count)
{
    if (count == FPacketRecords)
        return;
    FPacketRecords = count;
    DataSet()->SetPacketRecords(count);
}

TReconcileErrorEvent THrCore::OnReconcileError() const { return DataSet()->OnReconcileError; }

void THrCore::SetOnReconcileError(TReconcileErrorEvent handler) { DataSet()->OnReconcileError = std::move(handler); }

// Carries the core's SQL to the query in use; lines edited directly on the query are lost.
void THrCore::SQLChanged()
{
    THrQuery *q = DataSet();
    q->SQL().BeginUpdate();
    q->SQL().Clear();
    q->SQL().Assign(SQL().Lines());
    q->SQL().EndUpdate();
}

bool THrCore::HasChanges()
{
    // A record still being edited or inserted counts although the change log may be empty; a
    // closed query has no changes.
    const THrQuery *q = DataSet();
    return q->Active() && (q->ChangeCount() > 0 || q->State() == dsEdit || q->State() == dsInsert);
}

IDataBase *THrCore::DataBase() const
{
    return FRemoteServer ? FRemoteServer->GetDataBase() : nullptr;
}

namespace {
// This core and every remote core below it.
template <typename F> void ForTree(THCustomCore *core, F &&f)
{
    if (auto *remote = qobject_cast<THrCore *>(core))
        f(remote);
    // Details are visited even below a core that is not a THrCore, so remote cores further down
    // are still reached.
    for (THCustomCore *detail : core->Details())
        ForTree(detail, f);
}
} // namespace

void THrCore::StartTransaction()
{
    // Changes travel over the connection anyway: connecting first keeps a save after an idle disconnect inside
    // its server transaction.
    if (FRemoteServer)
        FRemoteServer->SetConnected(true);
    // An open transaction is joined, not nested: after two calls in a row, the first Commit ends
    // it for both.
    if (IDataBase *db = DataBase(); db && !db->GetInTrans()) {
        db->StartTrans();
        // What the server takes inside the transaction stays in the change logs until it is committed: a
        // rollback leaves every change of the tree to be sent again.
        ForTree(this, [](THrCore *c) { c->DataSet()->SetHoldApplied(true); });
    }
}

void THrCore::Commit()
{
    if (IDataBase *db = DataBase(); db && db->GetInTrans()) {
        // If this raises, the held changes stay held, and the Rollback that follows releases them
        // as not committed.
        db->CommitTrans();
        ForTree(this, [](THrCore *c) {
            c->DataSet()->SetHoldApplied(false);
            c->DataSet()->ReleaseHeld(true);
        });
    }
}

// The release runs even without a connection or an open transaction, so no query of the tree goes
// on holding changes.
void THrCore::Rollback()
{
    if (IDataBase *db = DataBase(); db && db->GetInTrans())
        db->RollbackTrans();
    // Also after a commit that failed, which ended the transaction on the server.
    ForTree(this, [](THrCore *c) {
        c->DataSet()->SetHoldApplied(false);
        c->DataSet()->ReleaseHeld(false);
    });
}

void THrCore::ApplyChanges()
{
    if (!HasChanges())
        return;
    // A positive count becomes an exception, so a caller working through a save does not run on
    // into Commit with records refused. The object name tells which core of the tree failed.
    if (DataSet()->ApplyUpdates(-1) > 0)
        throw Exception(QStringLiteral("資料異動失敗!!! (") + objectName() + QStringLiteral(")"));
}

void THrCore::CancelChanges()
{
    if (HasChanges())
        DataSet()->CancelUpdates();
}
