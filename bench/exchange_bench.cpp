// Save plus load of a maximal application against the same bytes written with QSaveFile (the save's own
// atomic way) and read back with QFile. The two sides run in interleaved pairs, the order alternating, and
// the medians are printed with the median of the pairs' ratios.
// Usage: bench_exchange_bench [folder] [rounds]; the folder defaults to /dev/shm (tmpfs) when it exists.
#include "median.h"

#include <app/record/applyfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every field at its limit in Chinese, full line lists and 200 test items.
TApplyRecord maximal()
{
    TApplyRecord a;
    for (const TFieldInfo &f : ApplyFields()) {
        if (f.TextMember)
            a.*f.TextMember = f.MaxBytes ? QString(f.MaxBytes / 2, QChar(0x6E2C)) + QString(f.MaxBytes % 2, QLatin1Char('9'))
                                         : QStringLiteral("1234567890");
        if (f.LinesMember)
            for (int total = 0; total + f.LineBytes + 2 <= f.MaxBytes; total += f.LineBytes + 2)
                (a.*f.LinesMember).append(QString(f.LineBytes / 2, QChar(0x8A66)));
    }
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynNo;
    for (int i = 0; i < 200; ++i)
        a.TestItems.append({QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')), QString(40, QChar(0x9805))});
    return a;
}

template <typename F>
double micros(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString folder = args.size() > 1 ? args.at(1) : QString();
    if (folder.isEmpty())
        folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 501;

    QTemporaryDir dir(folder + QStringLiteral("/kdx-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
        return 2;
    }
    const QString kdx = dir.filePath(QStringLiteral("MAX.KDX"));
    const QString plain = dir.filePath(QStringLiteral("PLAIN.KDX"));
    const TApplyRecord a = maximal();
    SaveApplyFile(kdx, a);
    QFile f(kdx);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = f.readAll();
    f.close();

    qsizetype sink = 0;
    const auto ours = [&] {
        SaveApplyFile(kdx, a);
        TApplyRecord back;
        if (LoadApplyFile(kdx, back).Outcome != loLoaded || back.TestItems.size() != 200)
            std::abort();
        sink += back.TestItems.size();
    };
    const auto base = [&] {
        QSaveFile out(plain);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            std::abort();
        QFile in(plain);
        if (!in.open(QIODevice::ReadOnly))
            std::abort();
        sink += in.readAll().size();
    };

    for (int i = 0; i < 20; ++i) {   // warm the caches and the converter on both sides
        ours();
        base();
    }
    std::vector<double> oursTimes, baseTimes, ratios;
    for (int i = 0; i < rounds; ++i) {
        double o, b;
        if (i % 2) {
            o = micros(ours);
            b = micros(base);
        } else {
            b = micros(base);
            o = micros(ours);
        }
        oursTimes.push_back(o);
        baseTimes.push_back(b);
        ratios.push_back(o / b);
    }
    std::printf("exchange file of %lld bytes in %s, %d interleaved rounds (medians)\n",
                static_cast<long long>(bytes.size()), qPrintable(folder), rounds);
    std::printf("SaveApplyFile + LoadApplyFile:      %9.1f us\n", Median(oursTimes));
    std::printf("QSaveFile write + QFile read:       %9.1f us\n", Median(baseTimes));
    std::printf("ratio (median of pairs): %.2f\n", Median(ratios));
    return sink > 0 ? 0 : 1;
}
