// Rows per second of a 200,000-row query read in packets of five, through the PostgreSQL provider and through
// a remote data core moving record by record, against psql copying the same rows to /dev/null, on the same
// server in the same run.
#include "remote_bench.h"

#include <QCoreApplication>
#include <QProcess>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto s = BenchPgSession();
    s->Exec("DROP TABLE IF EXISTS bench_read");
    s->Exec("CREATE TABLE bench_read (id integer PRIMARY KEY, code varchar(10), name text, qty integer, price float8)");
    s->Exec("INSERT INTO bench_read SELECT g, 'C' || g, '名稱' || g, g % 100, g * 0.25 FROM generate_series(1, 200000) g");
    s->Exec("VACUUM ANALYZE bench_read");
    const QString sql = QStringLiteral("SELECT id, code, name, qty, price FROM bench_read");
    IDataProvider *p = s->GetProvider(QStringLiteral("bench_read"));
    const QString conn = QStringLiteral("service=kdx host=127.0.0.1 port=%1").arg(BenchPgPort());
    // The baseline of both figures: psql copying the same rows to nowhere.
    const auto copy = [&] {
        QProcess psql;
        psql.setStandardOutputFile(QProcess::nullDevice());
        psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), conn, QStringLiteral("-c"),
                                            QStringLiteral("COPY (%1) TO STDOUT").arg(sql)});
        if (!psql.waitForFinished(60000) || psql.exitCode() != 0)
            std::abort();
    };
    const auto [ours, base] = Interleaved(7, [&] {
        if (ReadAll(*p, sql) != 200000)
            std::abort();
    }, copy);
    std::printf("read 200000 rows: provider %.0f rows/s, psql COPY %.0f rows/s, ratio %.2fx (goal >= 0.5x)\n",
                200000 / (ours / 1e6), 200000 / (base / 1e6), base / ours);
    // The program's way: a remote data core over a connection, moving record by record.
    THRemoteServer server;
    server.SetComputerName(QStringLiteral("127.0.0.1:%1").arg(BenchPgPort()));
    const auto [core, base2] = Interleaved(7, [&] {
        if (ReadThroughCore(server, QStringLiteral("bench_read"), sql) != 200000)
            std::abort();
    }, copy);
    std::printf("read 200000 rows: THrCore %.0f rows/s, psql COPY %.0f rows/s, ratio %.2fx (goal >= 0.5x)\n",
                200000 / (core / 1e6), 200000 / (base2 / 1e6), base2 / core);
    s->Exec("DROP TABLE bench_read");
    return 0;
}
