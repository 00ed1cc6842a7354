// kdx-launcher against real processes: the tool itself, and this test program playing a program of the family.
#include <common/printers.h>
#include <frame/launcher.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Both sides of the round trip use this constant, since the child is the same binary. The
// non-ASCII characters show that the name survives the block and the launcher's UTF-8 output.
const QString kServerName = QStringLiteral("AP伺服器-1");

QString launcherPath()
{
    return QStringLiteral(KDX_BIN_DIR "/tools/kdx-launcher");
}

// Starts the real launcher and reads its output as text. Each test gets a fresh runtime folder,
// shared by all launchers that test starts, so they can meet each other.
class LauncherTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::exists(launcherPath())) << "build the kdx-launcher target";
        // The block and the sockets live in the runtime folder: this test meets no other launcher.
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    }

    void start(QProcess &p, const QStringList &args, bool asFamily = false)
    {
        QProcessEnvironment e = env;
        // The child is this test binary, and its arguments are the very thing being checked, so
        // the choice of test travels in the environment. The second variable is needed because the
        // test's name starts with DISABLED_. Both go into the copy, leaving env unchanged for
        // later launchers.
        if (asFamily) {
            e.insert(QStringLiteral("GTEST_FILTER"), QStringLiteral("FamilyProgram.DISABLED_Run"));
            e.insert(QStringLiteral("GTEST_ALSO_RUN_DISABLED_TESTS"), QStringLiteral("1"));
        }
        p.setProcessEnvironment(e);
        // Error messages and normal output arrive in one stream, so until() and run() see both.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(launcherPath(), args);
        ASSERT_TRUE(p.waitForStarted());
    }

    // Output lines up to the first that starts with prefix (that line last); empty when the process ends first.
    static QStringList until(QProcess &p, const QString &prefix)
    {
        QStringList seen;
        // Lines read here are consumed, and the next call continues after the match. Callers must
        // therefore ask for lines in the order they are printed.
        for (;;) {
            // Empties the buffer before waiting: a line that has already arrived would not trigger
            // another ready signal.
            while (p.canReadLine()) {
                seen << QString::fromUtf8(p.readLine()).trimmed();
                if (seen.constLast().startsWith(prefix))
                    return seen;
            }
            // The 20 seconds apply to each wait, not to the whole search. A timeout and the end of
            // the process both fail the test and return an empty list, and the remaining output
            // goes only into the message.
            if (!p.waitForReadyRead(20000)) {
                seen << QString::fromUtf8(p.readAll());
                ADD_FAILURE() << "no line starting with " << prefix.toStdString() << " in:\n"
                              << seen.join(QLatin1Char('\n')).toStdString();
                return {};
            }
        }
    }

    struct Run {
        int code;
        QString output;
    };
    Run run(const QStringList &args)
    {
        QProcess p;
        start(p, args);
        // End of input lets a launcher that reads commands finish by itself instead of using up
        // the wait below.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    // Deleted with the fixture, after the QProcess objects local to the test body are gone.
    QTemporaryDir dir;
    QProcessEnvironment env;
};

TEST_F(LauncherTool, RoundTripWithAProgramOfTheFamily)
{
    // The sixth parameter, KDXFAMILY, is the name the child listens under and the one --send
    // addresses later.
    const QStringList params{QStringLiteral("RUN"),     QStringLiteral("secret"),      QStringLiteral("王小明"),
                             QStringLiteral("p4"),      QString(),                     QStringLiteral("KDXFAMILY"),
                             QStringLiteral("*測試程式"), QStringLiteral("W")};
    QProcess launcher;
    start(launcher, QStringList{QCoreApplication::applicationFilePath()} + params, true);
    ASSERT_FALSE(until(launcher, QStringLiteral("listening as TVZQMenuDesktopForm")).isEmpty());

    // The program got its eight parameters as given, the empty fifth one included.
    const QStringList paramLines = until(launcher, QStringLiteral("child params:"));
    ASSERT_FALSE(paramLines.isEmpty());
    EXPECT_EQ(paramLines.last(), QStringLiteral("child params: 8 RUN|secret|王小明|p4||KDXFAMILY|*測試程式|W"));

    // The program wrote the server name into the block; the launcher read it while the program waited.
    const QStringList told = until(launcher, QStringLiteral("child told:"));
    ASSERT_FALSE(told.isEmpty());
    // The launcher prints this line and the child prints the last one, so the whole list is
    // searched.
    EXPECT_TRUE(told.contains(QStringLiteral("WM_SETMENU 2 1: ") + kServerName)) << told.join('\n').toStdString();
    EXPECT_EQ(told.last(), QStringLiteral("child told: yes"));

    // A command from a second launcher process, then one from the running launcher's own input.
    const Run send = run({QStringLiteral("--send"), QStringLiteral("KDXFAMILY"), QStringLiteral("5")});
    EXPECT_EQ(send.code, 0) << send.output.toStdString();
    EXPECT_TRUE(send.output.contains(QStringLiteral("WM_SETAP 5 -> KDXFAMILY: sent")));
    // value(0) is the first line read, so nothing may come between "child told" and this one. It
    // also gives an empty string, not an invalid access, when until() fails.
    EXPECT_EQ(until(launcher, QStringLiteral("child got")).value(0), QStringLiteral("child got WM_SETAP 5"));

    launcher.write("4\n");
    const QStringList four = until(launcher, QStringLiteral("WM_SETAP 4"));
    ASSERT_FALSE(four.isEmpty());
    // The launcher reports the send only after the program's handler ran.
    EXPECT_TRUE(four.contains(QStringLiteral("child got WM_SETAP 4"))) << four.join('\n').toStdString();
    EXPECT_EQ(four.last(), QStringLiteral("WM_SETAP 4 -> KDXFAMILY: sent"));

    launcher.write("0\n");
    ASSERT_FALSE(until(launcher, QStringLiteral("program exited 0")).isEmpty());
    ASSERT_TRUE(launcher.waitForFinished(20000));
    // Checked first because an exit code means nothing after a crash.
    EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launcher.exitCode(), 0);
}

TEST_F(LauncherTool, SecondLauncherIsRefusedWhileTheFirstListens)
{
    QProcess first;
    start(first, {QStringLiteral("--listen")});
    // Without this wait the second launcher could start first and take the place.
    ASSERT_FALSE(until(first, QStringLiteral("listening as")).isEmpty());
    const Run second = run({QStringLiteral("--listen")});
    EXPECT_EQ(second.code, 4);
    EXPECT_TRUE(second.output.contains(QStringLiteral("another launcher"))) << second.output.toStdString();
    first.closeWriteChannel();   // --listen ends with its input
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

struct UsageRow {
    const char *name;
    QStringList args;
    int code;
    const char *says;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class LauncherUsage : public LauncherTool, public testing::WithParamInterface<UsageRow> {};

TEST_P(LauncherUsage, ExitStatusAndMessage)
{
    const UsageRow &r = GetParam();
    const Run got = run(r.args);
    EXPECT_EQ(got.code, r.code) << got.output.toStdString();
    EXPECT_TRUE(got.output.contains(QString::fromUtf8(r.says))) << got.output.toStdString();
}

// Expected statuses: 0 for help, 1 for bad arguments, 3 for an unanswered send and 4 for a program
// that cannot start. In nine_parameters the program name does not count, so ten arguments make
// nine parameters, one too many.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LauncherUsage,
    testing::Values(
        UsageRow{"help", {QStringLiteral("--help")}, 0, "TVZQMenuDesktopForm"},
        UsageRow{"nothing", {}, 1, "Usage"},
        UsageRow{"send_without_command", {QStringLiteral("--send"), QStringLiteral("X")}, 1, "--send needs"},
        UsageRow{"send_bad_command", {QStringLiteral("--send"), QStringLiteral("X"), QStringLiteral("four")}, 1,
                 "--send needs"},
        UsageRow{"bad_timeout", {QStringLiteral("--timeout"), QStringLiteral("soon"), QStringLiteral("--listen")}, 1,
                 "--timeout"},
        UsageRow{"unknown_option", {QStringLiteral("--bogus")}, 1, "unknown option"},
        UsageRow{"nine_parameters",
                 {QStringLiteral("prog"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                  QStringLiteral("8"), QStringLiteral("9")},
                 1, "at most eight"},
        // Nobody listens under that class: the send is given up, not waited for forever.
        UsageRow{"send_to_nobody",
                 {QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("--send"), QStringLiteral("Nobody"),
                  QStringLiteral("4")},
                 3, "WM_SETAP 4 -> Nobody: no answer"},
        UsageRow{"program_missing", {QStringLiteral("/nonexistent/kdx-program")}, 4, "cannot start"}),
    [](const auto &r) { return std::string(r.param.name); });

// ---- The program of the family, run by the launcher in a child process -------------------------------------

TEST(FamilyProgram, DISABLED_Run)
{
    // Drops the program's own path, leaving what the launcher passed on. Joined with "|", an empty
    // parameter still shows, as in "p4||KDXFAMILY".
    const QStringList params = QCoreApplication::arguments().mid(1);
    std::printf("child params: %d %s\n", int(params.size()), params.join(QLatin1Char('|')).toUtf8().constData());
    // Output to a pipe is buffered in blocks, so without a flush the waiting test would not see
    // the line in time.
    std::fflush(stdout);
    ASSERT_GE(params.size(), 6);

    TLinkEndpoint window;
    QEventLoop loop;
    window.OnMessage = [&](TLinkEndpoint *, quint16 msg, qintptr wParam, qintptr) -> qintptr {
        std::printf("child got %s %lld\n", LinkMessageName(msg).toLatin1().constData(), qlonglong(wParam));
        std::fflush(stdout);
        // The zero timer lets the handler return its answer before the loop ends. Other commands,
        // such as 4 and 5, are only printed.
        if (msg == WM_SETAP && wParam == sapTerminate)
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        return 0;
    };
    // Listening starts before the launcher is told, so a command sent after "child told" finds the
    // endpoint ready.
    ASSERT_TRUE(window.Listen(params.at(5)));
    const bool told = NotifyLauncherServer(kServerName);
    std::printf("child told: %s\n", told ? "yes" : "no");
    std::fflush(stdout);
    loop.exec();
}

} // namespace
