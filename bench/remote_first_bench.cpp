// Time to the first packet of a 1,000,000-row query against one "SELECT 1" round trip, same server, same run.
#include "remote_bench.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto s = BenchPgSession();
    s->Exec("DROP TABLE IF EXISTS bench_first");
    s->Exec("CREATE TABLE bench_first (id integer PRIMARY KEY, name text) WITH (autovacuum_enabled = off)");
    s->Exec("INSERT INTO bench_first SELECT g, md5(g::text) FROM generate_series(1, 1000000) g");
    s->Exec("VACUUM ANALYZE bench_first");
    IDataProvider *p = s->GetProvider(QStringLiteral("bench_first"));
    std::vector<double> first, trip;
    // The first round reads the table's catalog entry and warms the server's caches: not counted.
    for (int i = -1; i < 21; ++i) {
        std::unique_ptr<IProviderCursor> c;
        first.push_back(Micros([&] {
            c = p->Open(QStringLiteral("SELECT id, name FROM bench_first"), {});
            QList<TProviderRow> rows;
            c->Fetch(5, rows);
            if (rows.size() != 5)
                std::abort();
        }));
        c.reset();   // the rest is read and dropped outside the timing
        const double t = Micros([&] {
            auto one = p->Open(QStringLiteral("SELECT 1"), {});
            QList<TProviderRow> rows;
            one->Fetch(5, rows);
        });
        if (i < 0)
            first.clear();
        else
            trip.push_back(t);
    }
    const double f = Median(first), t = Median(trip);
    std::printf("first packet of 1000000 rows: %.0f us, SELECT 1 round trip %.0f us, ratio %.2fx (goal <= 3x)\n", f, t, f / t);
    s->Exec("DROP TABLE bench_first");
    return 0;
}
