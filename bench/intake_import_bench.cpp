// kdxtool import of 1,000 exchange files with 10 test items each into PostgreSQL through an application
// server, per file, against one loopback round trip through the same server measured in the same run.
#include "remote_bench.h"

#include <app/record/applyfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int kFiles = 1000;
constexpr int kItems = 10;

// Every file gets this same record, so the import time does not vary with content. The ten item
// codes run from A000 to A009, padded to three digits.
TApplyRecord sample()
{
    TApplyRecord a;
    a.APPLNAME_ID = QStringLiteral("12345678");
    a.APPLNAME_CHI = QStringLiteral("台灣測試股份有限公司");
    a.ADDR_CHI = QStringLiteral("台北市中正區忠孝東路一段1號");
    a.APPL_TEL = QStringLiteral("02-23456789");
    a.COPY_DELIVER_WAY = QStringLiteral("1");
    a.PAY_COMPANY_ID = QStringLiteral("87654321");
    a.PAY_COMPANY = QStringLiteral("許功電子有限公司");
    a.CNAME = QStringLiteral("交換式電源供應器");
    a.OTHER_CHI = {QStringLiteral("第一行"), QStringLiteral("第二行")};
    a.SAM_NAME_CHI = {QStringLiteral("王小明")};
    a.SAMP_SIGN = ynYes;
    for (int i = 0; i < kItems; ++i)
        a.TestItems.append({QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("測試項目 %1 依 CNS 1234 試驗").arg(i)});
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Called only for its check: it ends the program with status 2 when KDX_PG_PORT is not set.
    // The port itself is not used here.
    BenchPgPort();
    // The variable holds addresses separated by spaces; the first one serves both the import and
    // the round trips.
    const QStringList poolers = qEnvironmentVariable("KDX_PG_POOLERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (poolers.isEmpty()) {
        std::fprintf(stderr, "KDX_PG_POOLERS is not set\n");
        return 2;
    }
    const QString tool = QStringLiteral(KDX_TOOL_PATH);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("files"));
    // One server listed, the one the round trip goes through.
    QFile cfg(dir.filePath(QStringLiteral("config/TALVCFG.ini")));
    if (!cfg.open(QIODevice::WriteOnly))
        return 2;
    cfg.write("[APServer]\r\napserver1=" + poolers.first().toLatin1() + "\r\n");
    // The file is closed here so that its buffered text is on disk before the tool, a separate
    // process, reads it.
    cfg.close();
    QStringList files;
    const TApplyRecord a = sample();
    // The files are written once, before any timing, and every import reads the same thousand.
    for (int i = 0; i < kFiles; ++i) {
        files << dir.filePath(QStringLiteral("files/%1.KDX").arg(i));
        SaveApplyFile(files.last(), a);
    }
    // The tool inherits the whole environment except for three entries: its configuration and data
    // folders move into the temporary folder, away from the user's own, and the offscreen platform
    // lets it run without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The timing covers the whole process, so starting the tool and connecting are shared out over
    // the thousand files.
    const auto import = [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(tool, QStringList{QStringLiteral("import")} + files);
        // The wait is limited to ten minutes and also returns false when the tool could not start.
        // The exit status is tested as well because the exit code means nothing after a crash.
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "kdxtool import failed: %s\n", p.readAllStandardError().constData());
            std::exit(1);
        }
    };
    TServerAddress address;
    ParseServerAddress(poolers.first(), address);
    TPgSession s(address, TRemoteSettings{});
    IDataProvider *p = s.GetProvider(QString());
    // The cursor is released inside the timing, so a trip covers opening, fetching and closing.
    const auto trip = [&] {
        auto one = p->Open(QStringLiteral("SELECT 1"), {});
        QList<TProviderRow> rows;
        one->Fetch(5, rows);
    };
    import();   // the tables made, the caches warm
    std::vector<double> imports, trips;
    // Trips are measured after each import, so both medians come from the same stretch of time: 5
    // imports against 1,000 trips.
    for (int round = 0; round < 5; ++round) {
        imports.push_back(Micros(import));
        for (int k = 0; k < 200; ++k)
            trips.push_back(Micros(trip));
    }
    // A median import of 2,000,000 us gives 2,000 us per file; with a round trip of 500 us the
    // ratio is 4, just within the goal.
    const double per = Median(imports) / kFiles, t = Median(trips);
    std::printf("kdxtool import of %d files with %d test items: %.1f us per file, round trip %.1f us, ratio %.2f (goal <= 4)\n",
                kFiles, kItems, per, t, per / t);
    // There is no filter, so this empties the table; run the benchmark only against a database
    // whose intake rows may go.
    s.Exec("DELETE FROM kdx_intake");
    return 0;
}
