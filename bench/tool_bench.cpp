// `kdxtool copy` of a maximal exchange file as a whole process, against a Qt Core program (this one) that reads
// the same file and writes its bytes with QSaveFile. Each side is a fresh process, started in turn, the order
// swapped every round; the median of the per-round ratios is printed. Runs on tmpfs (/dev/shm) when there is
// one, else in the temporary folder; a folder given as the second argument is used instead.
#include "median.h"

#include <app/record/applyfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

// The baseline's child: the same bytes read and written the program's atomic way.
int plainCopy(const QString &in, const QString &out)
{
    QFile source(in);
    if (!source.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = source.readAll();
    QSaveFile target(out);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
        return 1;
    return 0;
}

double runOnce(const QString &program, const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer wall;
    wall.start();
    child.start(program, args);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "tool_bench: %s failed: %s\n", qPrintable(program), child.readAllStandardError().constData());
        std::exit(1);
    }
    return wall.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--plain-copy") == 0)
        return plainCopy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (base.isEmpty())
        base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/kdx-tool-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "tool_bench: no folder in %s\n", qPrintable(base));
        return 1;
    }
    const QString in = dir.filePath(QStringLiteral("MAX.KDX"));
    SaveApplyFile(in, maximal());
    const QString toolOut = dir.filePath(QStringLiteral("TOOL.KDX"));
    const QString plainOut = dir.filePath(QStringLiteral("PLAIN.KDX"));
    const QString tool = QStringLiteral(KDX_TOOL_PATH);
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList toolArgs{QStringLiteral("copy"), in, toolOut};
    const QStringList plainArgs{QStringLiteral("--plain-copy"), in, plainOut};

    runOnce(tool, toolArgs);   // unmeasured: the libraries come into memory
    runOnce(self, plainArgs);
    std::vector<double> toolMs, plainMs, ratio;
    for (int i = 0; i < rounds; ++i) {
        double t, p;
        if (i % 2 == 0) {
            t = runOnce(tool, toolArgs);
            p = runOnce(self, plainArgs);
        } else {
            p = runOnce(self, plainArgs);
            t = runOnce(tool, toolArgs);
        }
        toolMs.push_back(t);
        plainMs.push_back(p);
        ratio.push_back(t / p);
    }
    QFile a(toolOut), b(plainOut);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    const bool same = a.readAll() == b.readAll();
    std::printf("tool_bench: kdxtool copy of a maximal file (%lld bytes) as a whole process, %d rounds interleaved,\n"
                "medians, in %s; baseline: a Qt Core process reading it and writing the bytes with QSaveFile\n",
                static_cast<long long>(QFileInfo(in).size()), rounds, qPrintable(base));
    std::printf("  kdxtool copy %7.2f ms, baseline %7.2f ms, ratio %.2f%s\n", Median(toolMs), Median(plainMs),
                Median(ratio), same ? "" : " (the copies differ)");
    return same ? 0 : 1;
}
