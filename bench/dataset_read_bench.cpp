// Reading 1,000,000 records of five fields through a client dataset fed in packets by the in-memory provider,
// every field as text, against reading the same values as text from a plain vector of rows.
#include "median.h"

#include <data/clientdataset.h>
#include <data/memprovider.h>
#include <data/textforms.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The values sit here already typed, in the order of the provider's fields, so the baseline pays
// for string handling and formatting but not for fields or packets.
struct Row {
    QString Name, City;
    qint64 Age;
    double Salary;
    QDate Hired;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 1000000;
    const QList<TProviderField> fields = {
        {QStringLiteral("NAME"), ftString, 20}, {QStringLiteral("CITY"), ftString, 20},
        {QStringLiteral("AGE"), ftInteger}, {QStringLiteral("SALARY"), ftFloat}, {QStringLiteral("HIRED"), ftDate}};
    TMemoryProvider provider;
    provider.SetFields(fields);
    provider.Reserve(count);
    std::vector<Row> rows;
    rows.reserve(count);
    const QDate start(2000, 1, 1);
    for (int i = 0; i < count; ++i) {
        // For i = 13 this gives 員工13, 台北市1區, age 33, salary 1006.75 and 2000-01-14. Names differ
        // in every row, while cities repeat after 12 rows and ages after 50.
        Row r{QStringLiteral("員工%1").arg(i), QStringLiteral("台北市%1區").arg(i % 12), 20 + i % 50,
              1000.25 + i * 0.5, start.addDays(i % 9000)};
        // The provider's row must be built before the move below, which may leave r's strings
        // empty.
        provider.AppendRow({r.Name, r.City, r.Age, r.Salary, r.Hired});
        rows.push_back(std::move(r));
    }

    // Both sides add their text lengths here, and the exit code depends on the sum, so the
    // compiler cannot drop the reads as unused.
    qsizetype sink = 0;
    auto plain = [&] {
        QElapsedTimer t;
        t.start();
        for (const Row &r : rows) {
            // Copying a QString shares its characters and only touches the reference count, so the
            // two string columns cost the baseline very little.
            const QString a = r.Name, b = r.City;
            sink += a.size() + b.size() + DataText::FormatInteger(r.Age).size() +
                    DataText::FormatFloat(r.Salary).size() + DataText::FormatDate(r.Hired).size();
        }
        return double(t.nsecsElapsed()) / 1e6;
    };
    // Each run makes a new dataset, so no run starts with records fetched by an earlier one. The
    // clock starts before Open and therefore covers opening, field lookup and the fetches made
    // while moving.
    auto dataset = [&](int packet) {
        TClientDataSet ds;
        ds.SetProvider(&provider);
        ds.SetPacketRecords(packet);
        QElapsedTimer t;
        t.start();
        ds.Open();
        TField *f[5];
        for (int i = 0; i < 5; ++i)
            f[i] = ds.Fields(i);
        int n = 0;
        for (; !ds.Eof(); ds.Next()) {
            for (TField *x : f)
                sink += x->AsString().size();
            ++n;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // A run that stopped early would look fast, so a wrong record count ends the benchmark.
        if (n != count)
            std::abort();
        return ms;
    };

    const int rounds = 5;
    // A million records take 200,000 packets of 5 but only 1,000 packets of 1000, so comparing the
    // two figures shows the overhead per packet.
    const int packets[] = {5, 1000};
    std::vector<double> base;
    std::vector<double> ours[2];
    for (int r = 0; r < rounds; ++r) {
        base.push_back(plain());
        for (int p = 0; p < 2; ++p)
            ours[p].push_back(dataset(packets[p]));
    }
    const double b = Median(base);
    std::printf("vector of rows, every field as text: %.1f ms for %d records (median of %d)\n", b, count, rounds);
    for (int p = 0; p < 2; ++p) {
        const double o = Median(ours[p]);
        std::printf("client dataset in packets of %4d: %.1f ms, ratio %.2fx (goal: at most 3x)\n", packets[p], o, o / b);
    }
    return sink == 42 ? 1 : 0;
}
