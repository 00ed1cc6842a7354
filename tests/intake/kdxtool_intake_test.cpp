// kdxtool import, export and find as the agency's scripts run them: separate processes on the embedded
// database and on the PostgreSQL servers through their poolers, with failover and desks importing together.
#include "intakefixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

namespace {

// Exit stays -1 when a run times out or crashes, so neither can pass for the tool's own 0 or 1.
struct TRun
{
    int Exit = -1;
    QString Out, Err;
    QStringList Lines() const { return Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

class KdxtoolIntake : public testing::TestWithParam<TBackend>
{
protected:
    // Every test has its own configuration and data folders, so the tool never reads or changes
    // those of the user. A server list is written for PostgreSQL only; the SQLite runs go without
    // one and keep their database below the data folder.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        QDir(FDir.path()).mkpath(QStringLiteral("config"));
        QDir(FDir.path()).mkpath(QStringLiteral("data"));
        QDir(FDir.path()).mkpath(QStringLiteral("files"));
        if (Pg()) {
            auto s = PgSession();
            DropIntakeTables(*s, GetParam());
            ListServers(Poolers());
        }
    }
    // Starts all three poolers even if the test ended early on a failed assertion, so one that was
    // stopped does not make the next test fail.
    void TearDown() override
    {
        if (Pg())
            for (int n = 1; n <= 3; ++n)
                Pooler("start", n);
    }
    bool Pg() const { return std::string(GetParam().Name) == "PostgreSQL"; }

    // TALVCFG.ini of the run's configuration folder with these servers in "APServer".
    void ListServers(const QStringList &servers)
    {
        // The file is replaced as a whole, so a test can call this again to change the servers for
        // the processes it starts afterwards. The keys count from apserver1.
        QFile f(FDir.filePath(QStringLiteral("config/TALVCFG.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[APServer]\r\n");
        for (int i = 0; i < servers.size(); ++i)
            f.write(QStringLiteral("apserver%1=%2\r\n").arg(i + 1).arg(servers[i]).toLatin1());
    }
    // Returns while the process is still running, so a test can start two at once or act during a
    // run. The caller must hand the pointer to Finish, which deletes it.
    QProcess *Start(const QStringList &args)
    {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(KDX_BIN_DIR "/tools/kdxtool"), args);
        return p;
    }
    // Takes ownership of the process. After two minutes without an end it returns the default
    // TRun, and deleting the QProcess kills what is still running.
    static TRun Finish(QProcess *p)
    {
        std::unique_ptr<QProcess> owned(p);
        TRun r;
        if (!p->waitForFinished(120000))
            return r;
        r.Exit = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.Out = QString::fromUtf8(p->readAllStandardOutput());
        r.Err = QString::fromUtf8(p->readAllStandardError());
        return r;
    }
    TRun Tool(const QStringList &args) { return Finish(Start(args)); }

    // Returns the full path, which tests compare with the first column of the import output.
    QString File(const QString &name, const TApplyRecord &a)
    {
        const QString path = FDir.filePath(QStringLiteral("files/") + name);
        SaveApplyFile(path, a);
        return path;
    }
    static QString Data(const char *name) { return QStringLiteral(KDX_RECORD_DATA "/") + QLatin1String(name); }
    // Changes only the version text, on the raw bytes, so the rest of the file keeps its encoding
    // and the version is the only reason to refuse it. The file is closed, and so fully written,
    // when the function returns.
    QString OtherVersion()
    {
        QFile in(Data("full.KDX"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray b = in.readAll();
        b.replace("Ver=1.0", "Ver=2.0");
        const QString path = FDir.filePath(QStringLiteral("files/other.KDX"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(b);
        return path;
    }
    // Parsed objects compare by their members and values, so neither the layout of the text nor
    // the order of members matters to the callers.
    QJsonObject DumpOf(const QString &file)
    {
        const TRun r = Tool({QStringLiteral("dump"), file});
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
        return QJsonDocument::fromJson(r.Out.toUtf8()).object();
    }
    // The number of each line "FILE<tab>NUMBER"; a refused line fails the test.
    static QStringList NumbersOf(const TRun &r, const QStringList &files)
    {
        QStringList numbers;
        const QStringList lines = r.Lines();
        EXPECT_EQ(lines.size(), files.size()) << r.Out.toStdString() << r.Err.toStdString();
        // Bounded by both lists, so a run with too few or too many lines fails the check above
        // without an index going out of range.
        for (qsizetype i = 0; i < lines.size() && i < files.size(); ++i) {
            const QStringList parts = lines[i].split(QLatin1Char('\t'));
            EXPECT_EQ(parts.size(), 2) << lines[i].toStdString();
            EXPECT_EQ(parts.value(0), files[i]);
            // Starts as false for an empty second column, which the loop over its characters would
            // otherwise let pass as all digits.
            bool digits = !parts.value(1).isEmpty();
            for (QChar c : parts.value(1))
                digits = digits && c.isDigit();
            EXPECT_TRUE(digits) << lines[i].toStdString();
            numbers << parts.value(1);
        }
        return numbers;
    }
    // A set hides order and repeated lines, so tests that care about either read the lines
    // themselves. The number is taken as a JSON string; a bare JSON number would come out empty
    // here.
    QSet<QString> FoundNumbers(const QStringList &args)
    {
        const TRun r = Tool(QStringList{QStringLiteral("find")} + args);
        EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
        QSet<QString> found;
        for (const QString &line : r.Lines())
            found.insert(QJsonDocument::fromJson(line.toUtf8()).object().value(QLatin1String("INTAKE_NO")).toString());
        return found;
    }

    QTemporaryDir FDir;
};

TEST_P(KdxtoolIntake, ImportedFilesComeBackByNumberAndAreFoundAsTheyWereWhileAFileOfAnotherVersionIsRefused)
{
    const QString sample = File(QStringLiteral("sample.KDX"), SampleApplication(u8("許功電子'; --")));
    // The file to be refused stands second, so the run has to go on past it for the other three to
    // be imported.
    const QStringList files{Data("full.KDX"), OtherVersion(), Data("existing.KDX"), sample, Data("quoted.KDX")};
    const TRun r = Tool(QStringList{QStringLiteral("import")} + files);
    EXPECT_EQ(r.Exit, 1);   // one was refused
    const QStringList lines = r.Lines();
    ASSERT_EQ(lines.size(), 5) << r.Out.toStdString() << r.Err.toStdString();
    EXPECT_EQ(lines[1], files[1] + u8("\trefused: 無法讀取!資料版本不符!"));
    QStringList numbers;
    // Index 1 is the refused file and gets no number, so numbers[0] to numbers[3] belong to files
    // 0, 2, 3 and 4. That makes numbers[2] the number of the sample file.
    for (int i : {0, 2, 3, 4}) {
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2) << lines[i].toStdString();
        EXPECT_EQ(parts[0], files[i]);
        bool ok = false;
        EXPECT_GT(parts[1].toLongLong(&ok), 0);
        EXPECT_TRUE(ok) << lines[i].toStdString();
        numbers << parts[1];
    }
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 4);

    // Exported again, each dumps as its original does.
    const QList<int> original{0, 2, 3, 4};
    for (int k = 0; k < 4; ++k) {
        const QString out = FDir.filePath(QStringLiteral("files/export%1.KDX").arg(k));
        const TRun e = Tool({QStringLiteral("export"), numbers[k], out});
        ASSERT_EQ(e.Exit, 0) << e.Err.toStdString();
        // The contents are compared through their dumps, so the exported file need not equal the
        // original byte for byte.
        EXPECT_EQ(DumpOf(out), DumpOf(files[original[k]])) << files[original[k]].toStdString();
    }

    // Found by what a clerk types: one line per match, the dump's members and the number.
    const TRun f = Tool({QStringLiteral("find"), u8("APPLNAME_CHI=許功電子'; --")});
    ASSERT_EQ(f.Exit, 0) << f.Err.toStdString();
    ASSERT_EQ(f.Lines().size(), 1) << f.Out.toStdString();
    QJsonObject expected = DumpOf(sample);
    expected.insert(QStringLiteral("INTAKE_NO"), numbers[2]);
    EXPECT_EQ(QJsonDocument::fromJson(f.Lines()[0].toUtf8()).object(), expected);
    // The raw text is checked as well, because the parsed object above no longer shows that
    // INTAKE_NO comes first in the line.
    EXPECT_TRUE(f.Lines()[0].startsWith(QStringLiteral("{\"INTAKE_NO\": \"%1\", \"APPLNAME_ID\"").arg(numbers[2])));

    // In number order, joined with AND; typed quotes and semicolons select nothing unless they match.
    const TRun all = Tool({QStringLiteral("find"), QStringLiteral("APPLNAME_CHI=")});
    QStringList order;
    for (const QString &line : all.Lines())
        order << QJsonDocument::fromJson(line.toUtf8()).object().value(QLatin1String("INTAKE_NO")).toString();
    QStringList sorted = numbers;
    // Compared as numbers, since as text "10" would sort before "9".
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    EXPECT_EQ(order, sorted);
    EXPECT_EQ(FoundNumbers({u8("PAY_COMPANY=許功"), u8("APPLNAME_CHI=許")}), QSet<QString>{numbers[2]});
    // Read as SQL this condition would be true for every row; as text it matches no applicant.
    EXPECT_EQ(FoundNumbers({QStringLiteral("APPLNAME_CHI=x' OR '1'='1")}), QSet<QString>{});
    EXPECT_EQ(FoundNumbers({QStringLiteral("INTAKE_NO=") + numbers[0]}), QSet<QString>{numbers[0]});

    // Each faulty condition follows a valid one, and still nothing may be printed: one bad
    // condition stops the whole query. The list holds a key without "=" and one in lower case.
    // INTAKE_DATE is refused here although the store itself accepts it.
    for (const char *key : {"NOT_A_MEMBER=1", "REPORT_DATA=x", "INTAKE_DATE=2026/02/28", "APPLNAME_CHI", "applname_chi=x"}) {
        const TRun unknown = Tool({QStringLiteral("find"), QStringLiteral("CNAME="), QLatin1String(key)});
        EXPECT_EQ(unknown.Exit, 1) << key;
        EXPECT_TRUE(unknown.Out.isEmpty()) << key;
    }
    const TRun missing = Tool({QStringLiteral("export"), QStringLiteral("999999"), FDir.filePath(QStringLiteral("files/none.KDX"))});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("999999"))) << missing.Err.toStdString();
    // The number must be looked up before the target is opened, so that a failed export leaves no
    // empty file behind.
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("files/none.KDX"))));
    EXPECT_EQ(Tool({QStringLiteral("export"), QStringLiteral("1;2"), FDir.filePath(QStringLiteral("files/x.KDX"))}).Exit, 1);
}

// Numbers already taken (the numbering set back) are refused by the key in their own place in the run, the files
// after them still imported, and what was there before is kept as it was.
TEST_P(KdxtoolIntake, NumbersAlreadyTakenAreRefusedInTheirPlaceAndTheFilesAfterThemStillImported)
{
    QStringList first;
    for (int i = 0; i < 4; ++i)
        first << File(QStringLiteral("first%1.KDX").arg(i), SampleApplication(u8("先%1").arg(i), 2));
    const QStringList taken = NumbersOf(Tool(QStringList{QStringLiteral("import")} + first), first);
    ASSERT_EQ(taken.size(), 4);
    // The numbers must have no gaps, because the expected refusals below are worked out from
    // taken[1], taken[2] and taken[3] following one another.
    ASSERT_EQ(taken[3].toLongLong(), taken[1].toLongLong() + 2);
    auto s = GetParam().Open(FDir.filePath(QStringLiteral("data/kdx-intake/kdx.sqlite")));
    // Sets the numbering back so that taken[1] is handed out next. If 1, 2, 3 and 4 were taken, it
    // is set to 1; the next three numbers are 2, 3 and 4, all in use, and the fourth is 5, which
    // is free.
    const QByteArray back = Pg() ? QStringLiteral("SELECT setval('kdx_intake_no_seq', %1)").arg(taken[1].toLongLong() - 1).toUtf8()
                                 : QStringLiteral("UPDATE KDX_INTAKE_COUNTER SET LAST_NO = %1").arg(taken[1].toLongLong() - 1).toUtf8();
    GetParam().Exec(*s, back.constData());

    QStringList files;
    for (int i = 0; i < 21; ++i)
        files << (i == 5 ? OtherVersion() : File(QStringLiteral("next%1.KDX").arg(i), SampleApplication(u8("後%1").arg(i), 3)));
    const TRun r = Tool(QStringList{QStringLiteral("import")} + files);
    EXPECT_EQ(r.Exit, 1);
    const QStringList lines = r.Lines();
    ASSERT_EQ(lines.size(), files.size()) << r.Out.toStdString() << r.Err.toStdString();
    QSet<QString> imported;
    for (int i = 0; i < files.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2) << lines[i].toStdString();
        EXPECT_EQ(parts[0], files[i]);
        // Files 0, 1 and 2 meet taken[1], taken[2] and taken[3] in that order, so each message
        // must name exactly that number.
        if (i < 3)
            EXPECT_EQ(parts[1], u8("refused: 受理編號 %1 已被使用，未匯入").arg(taken[1 + i])) << i;
        else if (i == 5)
            EXPECT_EQ(parts[1], u8("refused: 無法讀取!資料版本不符!"));
        else
            EXPECT_GT(parts[1].toLongLong(), taken[3].toLongLong()) << lines[i].toStdString();
        if (i >= 3 && i != 5)
            imported.insert(parts[1]);
    }
    // Of the 21 files three fail on their number and one on its version, which leaves 17 different
    // numbers.
    EXPECT_EQ(imported.size(), files.size() - 4);
    QSet<QString> all(taken.begin(), taken.end());
    EXPECT_EQ(FoundNumbers({u8("APPLNAME_CHI=後")}), imported);
    EXPECT_EQ(FoundNumbers({u8("APPLNAME_CHI=先")}), all);
    // Nothing of a refused file was merged into the application already under its number.
    const QString out = FDir.filePath(QStringLiteral("files/kept.KDX"));
    ASSERT_EQ(Tool({QStringLiteral("export"), taken[1], out}).Exit, 0);
    // The application under this number has two items and the refused one had three, so a merge of
    // the two would show in the dump.
    EXPECT_EQ(DumpOf(out), DumpOf(first[1]));
}

TEST_P(KdxtoolIntake, TwoImportsAtTheSameTimeGiveEveryFileItsOwnNumber)
{
    QStringList a, b;
    for (int i = 0; i < 25; ++i) {
        a << File(QStringLiteral("a%1.KDX").arg(i), SampleApplication(u8("甲%1").arg(i)));
        b << File(QStringLiteral("b%1.KDX").arg(i), SampleApplication(u8("乙%1").arg(i)));
    }
    // Both start on a database without the tables: they are made once, by whichever comes first.
    QProcess *pa = Start(QStringList{QStringLiteral("import")} + a);
    // Started without waiting for the first, so both processes may find the tables missing and try
    // to create them.
    QProcess *pb = Start(QStringList{QStringLiteral("import")} + b);
    const TRun ra = Finish(pa), rb = Finish(pb);
    EXPECT_EQ(ra.Exit, 0) << ra.Out.toStdString() << ra.Err.toStdString();
    EXPECT_EQ(rb.Exit, 0) << rb.Out.toStdString() << rb.Err.toStdString();
    const QStringList na = NumbersOf(ra, a), nb = NumbersOf(rb, b);
    QSet<QString> all(na.begin(), na.end());
    all.unite(QSet<QString>(nb.begin(), nb.end()));
    // The numbers of both runs are joined in one set; 25 and 25 give 50 only if no number appears
    // in both.
    EXPECT_EQ(all.size(), 50);
    EXPECT_EQ(FoundNumbers({QStringLiteral("CNAME=")}), all);
    EXPECT_EQ(FoundNumbers({u8("APPLNAME_CHI=乙")}), QSet<QString>(nb.begin(), nb.end()));
}

INSTANTIATE_TEST_SUITE_P(Backends, KdxtoolIntake, testing::Values(PgBackend(), SqliteBackend()),
                         [](const auto &info) { return std::string(info.param.Name); });

// A suite of its own, so these tests are instantiated for PostgreSQL alone and the tests of the
// base class are not run again with them.
class KdxtoolIntakeFailover : public KdxtoolIntake
{
};

TEST_P(KdxtoolIntakeFailover, ImportsWithTheFirstAndThenTheSecondServerStoppedAreFoundThroughEveryServer)
{
    const QStringList servers = Poolers();
    ASSERT_EQ(servers.size(), 3);
    const QString first = File(QStringLiteral("first.KDX"), SampleApplication(u8("甲")));
    const QString second = File(QStringLiteral("second.KDX"), SampleApplication(u8("乙")));
    Pooler("stop", 1);
    const QStringList n1 = NumbersOf(Tool({QStringLiteral("import"), first}), {first});
    // The first pooler is still stopped at this point, so the second import can only go through
    // the third.
    Pooler("stop", 2);
    const QStringList n2 = NumbersOf(Tool({QStringLiteral("import"), second}), {second});
    Pooler("start", 1);
    Pooler("start", 2);
    ASSERT_EQ(n1.size(), 1);
    ASSERT_EQ(n2.size(), 1);
    for (int k = 0; k < 3; ++k) {
        // With a single server listed, the tool cannot fall back on another, so each pooler has to
        // show both imports itself.
        ListServers({servers[k]});
        EXPECT_EQ(FoundNumbers({QStringLiteral("CNAME=")}), (QSet<QString>{n1[0], n2[0]})) << servers[k].toStdString();
    }
    // With every server gone each file is refused, and the run says so.
    ListServers(servers);
    for (int n = 1; n <= 3; ++n)
        Pooler("stop", n);
    // Every file needs its own line even without a connection, so a script can tell from the
    // output which ones are not in.
    const TRun down = Tool({QStringLiteral("import"), first, second});
    EXPECT_EQ(down.Exit, 1);
    ASSERT_EQ(down.Lines().size(), 2) << down.Out.toStdString();
    EXPECT_TRUE(down.Lines()[0].startsWith(first + QStringLiteral("\trefused: "))) << down.Lines()[0].toStdString();
    for (const QString &line : down.Lines())
        EXPECT_EQ(line.count(QLatin1Char('\t')), 1) << line.toStdString();   // the reason never splits the line
}

// The server a run is connected to goes away in the middle of it: the run goes on through the next one, and
// every file is received exactly once.
TEST_P(KdxtoolIntakeFailover, AServerLostDuringARunLeavesEveryFileReceivedOnce)
{
    const QStringList servers = Poolers();
    ASSERT_EQ(servers.size(), 3);
    ListServers({servers[0], servers[1]});
    QStringList files;
    // Enough files for the run to be still busy when its server is stopped after the first fifty
    // lines.
    for (int i = 0; i < 1500; ++i)
        files << File(QStringLiteral("f%1.KDX").arg(i), SampleApplication(u8("甲%1").arg(i), 2));
    // With only two servers listed and the second one down, the run has to begin on the first,
    // which is the one stopped later.
    Pooler("stop", 2);   // the run connects to the first server
    ASSERT_EQ(Tool({QStringLiteral("find"), QStringLiteral("CNAME=")}).Exit, 0);   // the tables exist before the run
    QProcess *p = Start(QStringList{QStringLiteral("import")} + files);
    QByteArray seen;
    // Waits until at least fifty files are reported, so the server is lost during the work and not
    // before it. The check of the state ends the loop if the tool stops early.
    while (seen.count('\n') < 50 && p->state() != QProcess::NotRunning) {
        p->waitForReadyRead(100);
        seen += p->readAllStandardOutput();
    }
    // The second pooler is started before the first is stopped, so the run has somewhere to go.
    Pooler("start", 2);
    Pooler("stop", 1);
    TRun r = Finish(p);
    // The loop has already taken the first part of the output from the process and Finish returns
    // only the rest, so both are joined before the lines are matched with the files.
    r.Out = QString::fromUtf8(seen) + r.Out;
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QStringList numbers = NumbersOf(r, files);
    const QSet<QString> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), files.size());
    ListServers({servers[1]});
    const TRun all = Tool({QStringLiteral("find"), QStringLiteral("CNAME=")});
    ASSERT_EQ(all.Exit, 0) << all.Err.toStdString();
    // Lines are counted here and not distinct numbers reported by the import, because a file sent
    // again after the loss could be stored under a second number that the run never printed.
    EXPECT_EQ(all.Lines().size(), files.size());   // none twice, none lost
    QSet<QString> found;
    for (const QString &line : all.Lines())
        found.insert(QJsonDocument::fromJson(line.toUtf8()).object().value(QLatin1String("INTAKE_NO")).toString());
    EXPECT_EQ(found, distinct);
}

INSTANTIATE_TEST_SUITE_P(Servers, KdxtoolIntakeFailover, testing::Values(PgBackend()),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
