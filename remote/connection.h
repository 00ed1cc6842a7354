#pragma once
// The connections of a program to its application server: THMIDASConnection, bound to the broker at start and
// telling the launcher each server it is about to try, and THRemoteServer. Both keep the session's transaction
// interface while connected.

#include "broker.h"
#include "database.h"
#include "settings.h"

#include <frame/launchparams.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// Opens a session on a computer; an empty name is the local machine's embedded server.
using TSessionOpener = std::function<std::unique_ptr<TServerSession>(const QString &ComputerName, const TRemoteSettings &Settings)>;
// The opener of the program: PostgreSQL at the entry's address, or the embedded SQLite file.
std::unique_ptr<TServerSession> OpenServerSession(const QString &ComputerName, const TRemoteSettings &Settings);

class TCustomRemoteServer : public QObject
{
    Q_OBJECT
public:
    explicit TCustomRemoteServer(QObject *parent = nullptr);
    ~TCustomRemoteServer() override;

    bool Connected() const { return bool(FSession); }
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    QString ComputerName() const { return FComputerName; }
    void SetComputerName(const QString &Value) { FComputerName = Value; }
    TSimpleObjectBroker *ObjectBroker() const { return FObjectBroker; }
    void SetObjectBroker(TSimpleObjectBroker *Broker);

    // The remote settings, read from their file when the connection is made.
    const TRemoteSettings &Settings() const { return FSettings; }
    void SetSettings(const TRemoteSettings &Value) { FSettings = Value; }
    // Tests and special programs may open their sessions another way.
    TSessionOpener Opener;

    // The kept transaction interface; null while disconnected.
    IDataBase *GetDataBase() const { return FDataBase; }
    // The session while connected, else null.
    TServerSession *AppServer() const { return FSession.get(); }
    // The provider of that name on the server, connecting first when needed. Valid until the next disconnect.
    IDataProvider *GetProvider(const QString &ProviderName);
    // The name the server reports for itself ("GetServerName"), connecting first when needed; empty when it has
    // none. Raises when the server cannot be reached or asked.
    QString GetServerName();

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();
    virtual bool BrokerInUse() const { return FObjectBroker != nullptr; }
    // Called before each attempt through the broker with the computer about to be tried.
    virtual void BeforeAttempt(const QString &) {}

    std::unique_ptr<TServerSession> Attempt(const QString &ComputerName);

    std::unique_ptr<TServerSession> FSession;
    IDataBase *FDataBase = nullptr;
    QString FComputerName;
    QPointer<TSimpleObjectBroker> FObjectBroker;
    TRemoteSettings FSettings;
};

class THMIDASConnection : public TCustomRemoteServer
{
    Q_OBJECT
public:
    explicit THMIDASConnection(QObject *parent = nullptr);

    bool UseBroker() const { return FUseBroker; }
    void SetUseBroker(bool Value) { FUseBroker = Value; }
    // The computer last tried, kept after a failure.
    QString LastComputerName() const { return FLastComputerName; }

    // Tells the launcher the server about to be tried (the window wires it to the launcher link); empty: nobody
    // is told. Errors it raises end the connect.
    std::function<void(THMIDASConnection *Sender, const QString &ComputerName)> OnTellLauncher;
    // The hook every connection without its own OnTellLauncher uses.
    static std::function<void(THMIDASConnection *Sender, const QString &ComputerName)> &DefaultTellLauncher();

    // Disconnects, binds to Broker with UseBroker on and clears the computer name (the start's rebinding).
    void BindToBroker(TSimpleObjectBroker *Broker);

protected:
    bool BrokerInUse() const override { return FUseBroker && FObjectBroker; }
    void BeforeAttempt(const QString &ComputerName) override;

private:
    bool FUseBroker = false;
    QString FLastComputerName;
};

class THRemoteServer : public TCustomRemoteServer
{
    Q_OBJECT
public:
    using TCustomRemoteServer::TCustomRemoteServer;
};

// The start's server selection: the list the launch parameters choose from the configuration file found, and
// the broker "SOB" over it owned by Owner; null when the list is empty.
TSimpleObjectBroker *SetupServerBroker(const TLaunchParams &Params, const TRemoteSettings &Settings, QObject *Owner);
// Binds every THMIDASConnection among Root's descendants to Broker (disconnected, UseBroker on, computer name
// cleared); THRemoteServer connections keep their settings.
void BindConnectionsToBroker(QObject *Root, TSimpleObjectBroker *Broker);
