// Save plus load of a maximal application against writing and reading the same bytes with plain file calls.
#include <app/record/applyfile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every field at its limit in Chinese, full line lists and 200 test items.
TApplyRecord maximal()
{
    TApplyRecord a;
    for (const TFieldInfo &f : ApplyFields()) {
        if (QString *t = a.Text(f.Key))
            *t = f.MaxBytes ? QString(f.MaxBytes / 2, QChar(0x6E2C)) + QString(f.MaxBytes % 2, QLatin1Char('9'))
                            : QStringLiteral("1234567890");
        if (QStringList *l = a.Lines(f.Key))
            for (int total = 0; total + f.LineBytes + 2 <= f.MaxBytes; total += f.LineBytes + 2)
                l->append(QString(f.LineBytes / 2, QChar(0x8A66)));
    }
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynNo;
    for (int i = 0; i < 200; ++i)
        a.TestItems.append({QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')), QString(40, QChar(0x9805))});
    return a;
}

template <typename F>
double medianMicros(int rounds, F &&f)
{
    std::vector<double> t;
    t.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString kdx = dir.filePath(QStringLiteral("MAX.KDX"));
    const QString plain = dir.filePath(QStringLiteral("PLAIN.KDX"));
    const TApplyRecord a = maximal();
    SaveApplyFile(kdx, a);
    QFile f(kdx);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();

    const int rounds = 200;
    qsizetype sink = 0;
    const double ours = medianMicros(rounds, [&] {
        SaveApplyFile(kdx, a);
        TApplyRecord back;
        if (LoadApplyFile(kdx, back).Outcome != loLoaded || back.TestItems.size() != 200)
            std::abort();
        sink += back.TestItems.size();
    });
    const double base = medianMicros(rounds, [&] {
        QFile out(plain);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        QFile in(plain);
        in.open(QIODevice::ReadOnly);
        sink += in.readAll().size();
    });
    std::printf("exchange file of %lld bytes, %d rounds (median)\n", static_cast<long long>(bytes.size()), rounds);
    std::printf("SaveApplyFile + LoadApplyFile: %9.1f us\n", ours);
    std::printf("plain write + read of the bytes: %7.1f us\n", base);
    std::printf("ratio: %.1f\n", ours / base);
    return sink > 0 ? 0 : 1;
}
