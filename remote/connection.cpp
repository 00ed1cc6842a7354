/*
 * Opens and closes the session behind a connection and chooses the server it goes to. SetConnected
 * leads to DoConnect, which makes one attempt at the set computer or, with a broker in use, keeps
 * trying names until a session opens; GetProvider and GetServerName connect on demand the same
 * way. At start, SetupServerBroker builds the broker that BindConnectionsToBroker then gives to
 * the connections.
 */
#include "connection.h"

#include "pg/pgsession.h"
#include "serverlist.h"
#include "sqlite/sqlitesession.h"

std::unique_ptr<TServerSession> OpenServerSession(const QString &ComputerName, const TRemoteSettings &Settings)
{
    // A name of blanks counts as empty too, so it opens the embedded file and is not parsed as an
    // address.
    if (ComputerName.trimmed().isEmpty())
        return std::make_unique<TSqliteSession>(EmbeddedDatabasePath(Settings), Settings.ConnectTimeoutMs);
    TServerAddress address;
    if (!ParseServerAddress(ComputerName, address))
        throw ERemoteError(QStringLiteral("伺服器位址「%1」無法使用").arg(ComputerName));
    return std::make_unique<TPgSession>(address, Settings);
}

TCustomRemoteServer::TCustomRemoteServer(QObject *parent) : QObject(parent), FSettings(ReadRemoteSettings()) {}

TCustomRemoteServer::~TCustomRemoteServer() = default;

void TCustomRemoteServer::SetObjectBroker(TSimpleObjectBroker *Broker)
{
    FObjectBroker = Broker;   // QPointer: cleared when the broker goes
}

void TCustomRemoteServer::SetConnected(bool Value)
{
    if (Value == Connected())
        return;
    if (Value)
        DoConnect();
    else
        DoDisconnect();
}

std::unique_ptr<TServerSession> TCustomRemoteServer::Attempt(const QString &ComputerName)
{
    auto session = Opener ? Opener(ComputerName, FSettings) : OpenServerSession(ComputerName, FSettings);
    // A null session becomes an error, so the broker loop treats it like a refused connection and
    // moves on.
    if (!session)
        throw ERemoteError(QStringLiteral("無法連線到伺服器 %1").arg(ComputerName));
    return session;
}

void TCustomRemoteServer::DoConnect()
{
    std::unique_ptr<TServerSession> session;
    if (BrokerInUse()) {
        // A computer name already set is tried first; the broker is asked only when it is empty.
        // The loop ends with a session or with the broker's own error, which is raised outside the
        // try. With two unmarked servers down and no name set, that makes four attempts, two on
        // each server.
        while (!session) {
            if (FComputerName.isEmpty())
                FComputerName = FObjectBroker->GetComputerForGUID();
            const QString name = FComputerName;
            // Stays outside the try: an error from the launcher hook ends the connect and marks no
            // server as failed.
            BeforeAttempt(name);
            try {
                session = Attempt(name);
            } catch (const Exception &) {
                // The next server is tried; this failure is not reported.
                if (FObjectBroker)
                    FObjectBroker->SetConnectStatus(name, false);
                FComputerName.clear();
                // The broker can be destroyed during the attempt; with nothing left to name
                // another server, the failure goes to the caller.
                if (!FObjectBroker)
                    throw;
                continue;
            }
            if (FObjectBroker)
                FObjectBroker->SetConnectStatus(name, true);
        }
    } else {
        session = Attempt(FComputerName);
    }
    // Assigned only after a successful attempt, so a failed connect leaves Connected() false.
    // FDataBase merely points into the session and owns nothing.
    FSession = std::move(session);
    FDataBase = FSession.get();
}

void TCustomRemoteServer::DoDisconnect()
{
    // Cleared before the session it points into is destroyed. FComputerName stays, so a reconnect
    // tries the same server first.
    FDataBase = nullptr;
    FSession.reset();
}

IDataProvider *TCustomRemoteServer::GetProvider(const QString &ProviderName)
{
    SetConnected(true);
    return FSession->GetProvider(ProviderName);
}

QString TCustomRemoteServer::GetServerName()
{
    SetConnected(true);
    return FSession->GetServerName();
}

THMIDASConnection::THMIDASConnection(QObject *parent) : TCustomRemoteServer(parent) {}

std::function<void(THMIDASConnection *, const QString &)> &THMIDASConnection::DefaultTellLauncher()
{
    static std::function<void(THMIDASConnection *, const QString &)> hook;
    return hook;
}

void THMIDASConnection::BeforeAttempt(const QString &ComputerName)
{
    // Recorded before the hook runs, so the name is kept even when the hook raises.
    FLastComputerName = ComputerName;
    if (OnTellLauncher)
        OnTellLauncher(this, ComputerName);
    else if (DefaultTellLauncher())
        DefaultTellLauncher()(this, ComputerName);
}

void THMIDASConnection::BindToBroker(TSimpleObjectBroker *Broker)
{
    SetConnected(false);
    SetObjectBroker(Broker);
    FUseBroker = true;
    // Otherwise the next connect would try the old name before asking the new broker.
    FComputerName.clear();
}

TSimpleObjectBroker *SetupServerBroker(const TLaunchParams &Params, const TRemoteSettings &Settings, QObject *Owner)
{
    return MakeServerBroker(BuildServerList(Params, Settings.TestServerAddress, FindServerConfig()), Owner);
}

void BindConnectionsToBroker(QObject *Root, TSimpleObjectBroker *Broker)
{
    // SetupServerBroker returns null for an empty list; the connections then keep their own
    // computer names.
    if (!Root || !Broker)
        return;
    for (THMIDASConnection *c : Root->findChildren<THMIDASConnection *>())
        c->BindToBroker(Broker);
}
