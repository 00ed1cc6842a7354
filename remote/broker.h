#pragma once
// The object broker: hands out the listed servers, at random among those not marked failed when load
// balancing is on, and marks a server failed when a connection to it fails.

#include <frame/exceptions.h>

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

KDX_DECLARE_EXCEPTION(EBrokerError, Exception);

struct TServerItem
{
    QString ComputerName;
    bool Enabled = true;
    bool HasFailed = false;
};

class TSimpleObjectBroker : public QObject
{
    Q_OBJECT
public:
    explicit TSimpleObjectBroker(QObject *parent = nullptr);

    QList<TServerItem> Servers;
    bool LoadBalanced = false;
    // Picks among Count candidates; QRandomGenerator unless a test sets it.
    std::function<int(int Count)> Random;

    void AddServer(const QString &ComputerName);

    // A computer for the next attempt. When every enabled entry is marked failed, the marks are cleared once and
    // the servers are handed out again, so servers that came back are found; when that round fails too,
    // EBrokerError "No server available." (and the next call starts such a round again).
    QString GetComputerForGUID();
    void SetConnectStatus(const QString &ComputerName, bool Success);

private:
    bool FRetryRound = false;
};

// Builds the broker "SOB" over a server list (owned by Owner); null when the list is empty.
TSimpleObjectBroker *MakeServerBroker(const QStringList &Servers, QObject *Owner);
