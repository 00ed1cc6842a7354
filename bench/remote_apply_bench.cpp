// Applying 10,000 changed records in one server transaction, per record, against one loopback round trip.
#include "remote_bench.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto s = BenchPgSession();
    // Clears a table left behind by a run that aborted before its final drop.
    s->Exec("DROP TABLE IF EXISTS bench_apply");
    s->Exec("CREATE TABLE bench_apply (id integer PRIMARY KEY, code varchar(10) NOT NULL, qty integer)");
    s->Exec("INSERT INTO bench_apply SELECT g, 'C' || g, 0 FROM generate_series(1, 10000) g");
    IDataProvider *p = s->GetProvider(QStringLiteral("bench_apply"));
    // The field list comes from the query itself, so its order matches the id, code, qty order of
    // the values in the delta.
    const QList<TProviderField> fields = p->Open(QStringLiteral("SELECT id, code, qty FROM bench_apply"), {})->Fields();
    // The qty now stored in every row. Round 0 changes 0 to 1, round 1 changes 1 to 2, so the old
    // values in each delta match the table and every record is a real change.
    int version = 0;
    std::vector<double> apply, trip;
    for (int round = 0; round < 5; ++round) {
        QList<TRecordUpdate> delta;
        // The delta is built outside the timing, which covers only the transaction.
        for (int i = 1; i <= 10000; ++i)
            delta.append({ukModify, {qint64(i), QStringLiteral("C%1").arg(i), qint64(version)},
                          {qint64(i), QStringLiteral("C%1").arg(i), qint64(version + 1)}});
        ++version;
        apply.push_back(Micros([&] {
            QList<TReconcileError> errors;
            s->StartTrans();
            if (p->ApplyUpdates(fields, delta, -1, errors) != 0)
                std::abort();
            // The commit is timed too, its cost spread over the 10,000 records.
            s->CommitTrans();
        }));
        for (int k = 0; k < 50; ++k)
            trip.push_back(Micros([&] {
                auto one = p->Open(QStringLiteral("SELECT 1"), {});
                QList<TProviderRow> rows;
                one->Fetch(5, rows);
            }));
    }
    // A median apply of 1,000,000 us is 100 us per record; against a 200 us trip the ratio is 0.5.
    // Sending each record and waiting for its answer would cost about one trip or more, so the
    // goal rules that out.
    const double per = Median(apply) / 10000, t = Median(trip);
    std::printf("apply 10000 changed records: %.1f us per record, round trip %.1f us, ratio %.2f (goal <= 0.5)\n", per, t, per / t);
    s->Exec("DROP TABLE bench_apply");
    return 0;
}
