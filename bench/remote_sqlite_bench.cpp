// 1,000,000 rows read in packets of five, through the embedded SQLite provider and through a remote data core
// moving record by record, against a bare sqlite3_step loop over the same statement that touches every value.
#include "remote_bench.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    TSqliteSession s(file, 5000);
    s.Exec("CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL)");
    s.Exec("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 1000000) "
           "INSERT INTO big SELECT n, 'name' || n, n % 100, n * 0.25 FROM g");
    const char *sql = "SELECT id, name, qty, price FROM big";
    IDataProvider *p = s.GetProvider(QStringLiteral("big"));
    // The baseline of both figures: the statement stepped bare, every column read.
    const auto bare = [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(s.Db(), sql, -1, &st, nullptr);
        qint64 sink = 0, n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sink += sqlite3_column_int64(st, 0) + sqlite3_column_bytes(st, 1) + sqlite3_column_int64(st, 2)
                    + qint64(sqlite3_column_double(st, 3));
            ++n;
        }
        sqlite3_finalize(st);
        if (n != 1000000 || sink == 0)
            std::abort();
    };
    const auto [ours, base] = Interleaved(5, [&] {
        if (ReadAll(*p, QString::fromLatin1(sql)) != 1000000)
            std::abort();
    }, bare);
    std::printf("read 1000000 rows from SQLite: provider %.0f ms, bare sqlite3_step %.0f ms, ratio %.2fx (goal >= 0.5x)\n",
                ours / 1000, base / 1000, base / ours);
    // The program's way: a remote data core over a connection to the same file, moving record by record.
    THRemoteServer server;
    server.Opener = [&](const QString &, const TRemoteSettings &) -> std::unique_ptr<TServerSession> {
        return std::make_unique<TSqliteSession>(file, 5000);
    };
    const auto [core, base2] = Interleaved(5, [&] {
        if (ReadThroughCore(server, QStringLiteral("big"), QString::fromLatin1(sql)) != 1000000)
            std::abort();
    }, bare);
    std::printf("read 1000000 rows from SQLite: THrCore %.0f ms, bare sqlite3_step %.0f ms, ratio %.2fx (goal >= 0.5x)\n",
                core / 1000, base2 / 1000, base2 / core);
    return 0;
}
