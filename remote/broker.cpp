/*
 * Keeps a failure mark for each listed server and picks an unmarked one for the next connection
 * attempt. The caller tries the name from GetComputerForGUID and reports the outcome to
 * SetConnectStatus, whose marks steer the next pick; FRetryRound remembers between calls that the
 * marks were already cleared once.
 */
#include "broker.h"

#include <QRandomGenerator>

TSimpleObjectBroker::TSimpleObjectBroker(QObject *parent) : QObject(parent) {}

void TSimpleObjectBroker::AddServer(const QString &ComputerName)
{
    Servers.append({ComputerName, true, false});
}

QString TSimpleObjectBroker::GetComputerForGUID()
{
    auto candidates = [this] {
        QList<int> c;
        for (qsizetype i = 0; i < Servers.size(); ++i)
            if (Servers[i].Enabled && !Servers[i].HasFailed)
                c << int(i);
        return c;
    };
    QList<int> c = candidates();
    if (c.isEmpty()) {
        bool anyFailed = false;
        for (const TServerItem &s : Servers)
            anyFailed = anyFailed || (s.Enabled && s.HasFailed);
        // Disabled entries alone start no second round. With two servers down, calls one and two
        // name them, the third clears both marks, and the fifth raises.
        if (!anyFailed || FRetryRound) {
            FRetryRound = false;
            throw EBrokerError(QStringLiteral("No server available."));
        }
        // Every server failed once: they may be back after a network interruption; try each once more.
        FRetryRound = true;
        for (TServerItem &s : Servers)
            s.HasFailed = false;
        c = candidates();
    }
    // Without load balancing the first usable entry wins, so list order is priority; the bound
    // below keeps an out-of-range result of Random inside the list.
    int pick = 0;
    if (LoadBalanced && c.size() > 1)
        pick = Random ? Random(int(c.size())) : int(QRandomGenerator::global()->bounded(quint32(c.size())));
    return Servers[c.at(qBound(0, pick, int(c.size()) - 1))].ComputerName;
}

void TSimpleObjectBroker::SetConnectStatus(const QString &ComputerName, bool Success)
{
    // A success ends the second round, so a later outage gets one of its own.
    if (Success)
        FRetryRound = false;
    for (TServerItem &s : Servers)
        if (s.ComputerName == ComputerName)
            s.HasFailed = !Success;
}

TSimpleObjectBroker *MakeServerBroker(const QStringList &Servers, QObject *Owner)
{
    if (Servers.isEmpty())
        return nullptr;
    auto *broker = new TSimpleObjectBroker(Owner);
    broker->setObjectName(QStringLiteral("SOB"));
    broker->LoadBalanced = true;
    for (const QString &s : Servers)
        broker->AddServer(s);
    return broker;
}
