// Inserting and posting records into a client dataset and applying them to the in-memory provider: the cost
// per record stays flat from 10,000 to 100,000 records, and the apply costs no more than the posts.
#include "median.h"

#include <data/clientdataset.h>
#include <data/memprovider.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Timing {
    double Post, Apply, ColdApply;
};

// Writes a buffer larger than the last-level cache, so what follows starts with none of its data cached.
void emptyCaches()
{
    static std::vector<char> buffer(size_t(128) << 20);
    static char round = 0;
    ++round;
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = round;
}

// count records inserted and posted, then applied; cold: the caches are emptied before the apply, so the
// small and the large run both find their records in memory rather than one of them in the cache.
Timing run(int count, bool cold)
{
    TMemoryProvider provider;
    provider.SetFields({{QStringLiteral("ID"), ftInteger, 0, true, true}, {QStringLiteral("NAME"), ftString, 20},
                        {QStringLiteral("CITY"), ftString, 20}, {QStringLiteral("SALARY"), ftFloat},
                        {QStringLiteral("HIRED"), ftDate}});
    TClientDataSet ds;
    ds.SetProvider(&provider);
    ds.Open();
    TField *id = ds.Fields(0), *name = ds.Fields(1), *city = ds.Fields(2), *salary = ds.Fields(3), *hired = ds.Fields(4);
    const QString cityName = QStringLiteral("台北市");
    const QDate day(2026, 2, 28);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        ds.Insert();   // before the current record, as the navigator's Add does
        id->SetAsInteger(i);
        name->SetAsString(QStringLiteral("員工%1").arg(i));
        city->SetAsString(cityName);
        salary->SetAsFloat(1000.5 + i);
        hired->SetAsVariant(QVariant(day));
        ds.Post();
    }
    const double post = double(t.nsecsElapsed()) / 1e6;
    if (cold)
        emptyCaches();
    t.restart();
    if (ds.ApplyUpdates(-1) != 0 || ds.ChangeCount() != 0 || provider.RowCount() != count)
        std::abort();
    const double apply = double(t.nsecsElapsed()) / 1e6;
    return {post, cold ? 0 : apply, cold ? apply : 0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int small = 10000, large = 100000, rounds = 5;
    std::vector<double> postSmall, postLarge, applySmall, applyLarge, coldSmall, coldLarge;
    for (int r = 0; r < rounds; ++r) {
        const Timing s = run(small, false), l = run(large, false), cs = run(small, true), cl = run(large, true);
        postSmall.push_back(s.Post);
        postLarge.push_back(l.Post);
        applySmall.push_back(s.Apply);
        applyLarge.push_back(l.Apply);
        coldSmall.push_back(cs.ColdApply);
        coldLarge.push_back(cl.ColdApply);
    }
    const double ps = Median(postSmall), pl = Median(postLarge), as = Median(applySmall), al = Median(applyLarge);
    const double cs = Median(coldSmall), cl = Median(coldLarge);
    std::printf("insert+post %6d: %.1f ms; apply %.1f ms right after, %.1f ms from cold caches (median of %d)\n",
                small, ps, as, cs, rounds);
    std::printf("insert+post %6d: %.1f ms; apply %.1f ms right after, %.1f ms from cold caches\n", large, pl, al, cl);
    std::printf("posts  %d against %d: ratio %.2fx (goal: within 12x)\n", large, small, pl / ps);
    std::printf("apply  %d against %d, both from cold caches: ratio %.2fx (goal: within 12x)\n", large, small, cl / cs);
    std::printf("apply  %d against %d, right after the posts: ratio %.2fx (the small run's records are still "
                "cached, the large run's 35 MB are not)\n", large, small, al / as);
    std::printf("posts and apply %d against %d: ratio %.2fx (goal: within 12x)\n", large, small, (pl + al) / (ps + as));
    std::printf("apply against posts at %d: ratio %.2fx (goal: at most 1x)\n", large, al / pl);
    return 0;
}
