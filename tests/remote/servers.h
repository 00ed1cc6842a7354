#pragma once
// The servers ./test.sh started: the PostgreSQL server, its three poolers, and a way to stop and start them.
// A missing server fails the test; nothing is skipped.

#include <common/printers.h>
#include <remote/pg/pgsession.h>
#include <remote/sqlite/sqlitesession.h>

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <memory>

inline QString EnvOrFail(const char *name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: run the tests through ./test.sh, which starts the servers");
    return v;
}

inline int PgPort() { return EnvOrFail("KDX_PG_PORT").toInt(); }
inline QString PgDirect() { return QStringLiteral("127.0.0.1:%1").arg(PgPort()); }
inline QStringList Poolers() { return EnvOrFail("KDX_PG_POOLERS").split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Stops or starts pooler n (1 to 3).
inline void Pooler(const char *command, int n)
{
    const QString line = EnvOrFail("KDX_PG_POOLER_CONTROL") + QStringLiteral(" %1 %2").arg(QLatin1String(command)).arg(n);
    if (std::system(line.toLocal8Bit().constData()) != 0)
        throw std::runtime_error("pooler control failed: " + line.toStdString());
}

inline std::unique_ptr<TPgSession> PgSession(int timeoutMs = 5000)
{
    TRemoteSettings s;
    s.ConnectTimeoutMs = timeoutMs;
    return std::make_unique<TPgSession>(TServerAddress{QStringLiteral("127.0.0.1"), PgPort()}, s);
}

// A database of either kind with a way to run plain statements on it, and a second session on the same data.
struct TBackend
{
    const char *Name;
    std::function<std::unique_ptr<TServerSession>(const QString &file)> Open;
    std::function<void(TServerSession &, const char *)> Exec;
};

inline void PrintTo(const TBackend &b, std::ostream *os) { *os << b.Name; }

inline TBackend PgBackend()
{
    return {"PostgreSQL", [](const QString &) -> std::unique_ptr<TServerSession> { return PgSession(); },
            [](TServerSession &s, const char *sql) { static_cast<TPgSession &>(s).Exec(sql); }};
}

inline TBackend SqliteBackend()
{
    return {"SQLite", [](const QString &file) -> std::unique_ptr<TServerSession> { return std::make_unique<TSqliteSession>(file, 5000); },
            [](TServerSession &s, const char *sql) { static_cast<TSqliteSession &>(s).Exec(sql); }};
}
