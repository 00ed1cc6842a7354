#pragma once
// Shared pieces of the remote benchmarks: the servers of scripts/servers.sh, interleaved medians.

#include "median.h"

#include <remote/connection.h>
#include <remote/hrcore.h>
#include <remote/pg/pgsession.h>
#include <remote/sqlite/sqlitesession.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

inline int BenchPgPort()
{
    const int port = qEnvironmentVariableIntValue("KDX_PG_PORT");
    if (!port) {
        std::fprintf(stderr, "KDX_PG_PORT is not set: start the servers with scripts/servers.sh and source its env file\n");
        std::exit(2);
    }
    return port;
}

inline std::unique_ptr<TPgSession> BenchPgSession()
{
    return std::make_unique<TPgSession>(TServerAddress{QStringLiteral("127.0.0.1"), BenchPgPort()}, TRemoteSettings{});
}

inline double Micros(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1000.0;
}

// Runs ours and the baseline alternately, rounds times each; returns the medians in microseconds.
inline std::pair<double, double> Interleaved(int rounds, const std::function<void()> &ours, const std::function<void()> &base)
{
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(Micros(ours));
        b.push_back(Micros(base));
    }
    return {Median(a), Median(b)};
}

// Reads a whole result in packets of five, as the client dataset does while it moves.
inline qsizetype ReadAll(IDataProvider &p, const QString &sql)
{
    auto c = p.Open(sql, {});
    QList<TProviderRow> rows;
    qsizetype n = 0;
    for (bool more = true; more;) {
        rows.clear();
        more = c->Fetch(5, rows);
        n += rows.size();
    }
    return n;
}

// Reads a whole result through a remote data core, as a window does: packets of five fetched as the core moves.
inline qsizetype ReadThroughCore(TCustomRemoteServer &server, const QString &provider, const QString &sql)
{
    THrCore core;
    core.SetRemoteServer(&server);
    core.SetProviderName(provider);
    core.SetSQL({sql});
    core.Open();
    qsizetype n = 0;
    for (; !core.IsEOF(); core.Next())
        ++n;
    core.Close();
    return n;
}
