// The main window's server selection against the poolers of the test run: every connection of every window
// bound to the broker "SOB", open cores and queries closed, and the real launcher stand-in told each server
// name in turn while a connection falls over to the one that answers.
#include <window/fmbase.h>

#include <common/printers.h>
#include <common/testdialogs.h>
#include <frame/launcher.h>
#include <remote/connection.h>
#include <remote/hrcore.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Reads a variable the tests cannot do without. An unset and an empty variable both throw, so a
// run without the servers stops with an explanation instead of going on with empty addresses.
QString Env(const char *name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: run the tests through ./test.sh, which starts the servers");
    return v;
}

// Runs the control program through the shell with a command word and a pooler number. Numbers
// count from 1, so pooler n is Poolers[n - 1]. std::system returns after the command has ended,
// and any non-zero result throws, so the code after a call can rely on the command having reported
// success.
void Pooler(const char *command, int n)
{
    const QString line = Env("KDX_PG_POOLER_CONTROL") + QStringLiteral(" %1 %2").arg(QLatin1String(command)).arg(n);
    if (std::system(line.toLocal8Bit().constData()) != 0)
        throw std::runtime_error("pooler control failed: " + line.toStdString());
}

// Gives each test its own configuration and runtime folders, a TALVCFG.ini that lists three
// poolers, and all three poolers started. A test may stop poolers, delete the ini file or start
// the launcher, because TearDown and the next SetUp put these back.
class ServerSetup : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Config.isValid() && Runtime.isValid());
        // Must be read before the two qputenv calls below overwrite the values that TearDown
        // restores.
        Saved = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_RUNTIME_DIR")};
        qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
        // A runtime folder of its own: no other test's launcher listens here.
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toLocal8Bit());
        Poolers = Env("KDX_PG_POOLERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The ini text and the indexes 0 to 2 need three entries. A failed ASSERT leaves SetUp
        // here; googletest then skips the test body but still runs TearDown.
        ASSERT_EQ(Poolers.size(), 3);
        QFile f(Config.filePath(QStringLiteral("TALVCFG.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The key numbers have gaps (1, 5 and 30), yet the first test expects three servers with
        // the third pooler at index 2. A server's index is therefore its rank among the keys
        // present, not its key number.
        f.write(QStringLiteral("[APServer]\r\napserver1=%1\r\napserver5=%2\r\napserver30=%3\r\n")
                    .arg(Poolers[0], Poolers[1], Poolers[2]).toLatin1());
        f.close();
        for (int n = 1; n <= 3; ++n)
            Pooler("start", n);
    }
    void TearDown() override
    {
        // The poolers belong to the whole run and outlive this test, so those it stopped are
        // started again.
        for (int n = 1; n <= 3; ++n)
            Pooler("start", n);
        // Closing the write channel gives the launcher the end of its input. It is killed only if
        // it has not ended within five seconds after that.
        if (Launcher.state() != QProcess::NotRunning) {
            Launcher.closeWriteChannel();
            if (!Launcher.waitForFinished(5000))
                Launcher.kill();
        }
        SetLaunchArguments(std::nullopt);
        qputenv("XDG_CONFIG_HOME", Saved.first);
        qputenv("XDG_RUNTIME_DIR", Saved.second);
    }
    // Returns once the launcher has printed that it is listening, so no name is sent before it can
    // be heard. Both output channels are merged because WaitFor reads a single stream.
    void StartLauncher()
    {
        Launcher.setProcessChannelMode(QProcess::MergedChannels);
        Launcher.start(QStringLiteral(KDX_BIN_DIR "/tools/kdx-launcher"), {QStringLiteral("--listen")});
        ASSERT_TRUE(Launcher.waitForStarted(5000));
        ASSERT_TRUE(WaitFor(QStringLiteral("listening as ") + kLauncherClassName)) << Output.toStdString();
    }
    // Collects launcher output until the text appears or ten seconds have passed. Output is not
    // cleared between calls, so text printed earlier also counts and is found without reading.
    // Each pass waits at most 200 ms, which keeps the time limit effective when the launcher is
    // silent.
    bool WaitFor(const QString &text)
    {
        QElapsedTimer t;
        t.start();
        while (!Output.contains(text) && t.elapsed() < 10000) {
            Launcher.waitForReadyRead(200);
            Output += QString::fromUtf8(Launcher.readAll());
        }
        return Output.contains(text);
    }
    // Picks the server names out of what WaitFor has already collected; it does not read the
    // process itself. The prefix is 16 characters long, so "WM_SETMENU 2 1: abc" gives "abc", and
    // trimming drops a trailing carriage return.
    QStringList Told()
    {
        QStringList out;
        for (const QString &line : Output.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("WM_SETMENU 2 1: ")))
                out << line.mid(16).trimmed();
        return out;
    }

    QTemporaryDir Config, Runtime;
    std::pair<QByteArray, QByteArray> Saved;
    QStringList Poolers;
    QProcess Launcher;
    QString Output;
};

// Follows one connection from its fixed name to the broker, through two dead servers to the third,
// and then through a failure of all three.
TEST_F(ServerSetup, BindsEveryWindowsConnectionsAndTheLauncherHearsEachNameDuringFailover)
{
    StartLauncher();
    // Another window of the application, with a connection designed to a fixed server and a core and a query
    // open on it.
    QWidget other;
    auto *conn = new THMIDASConnection(&other);
    conn->SetComputerName(QStringLiteral("127.0.0.1:") + Env("KDX_PG_PORT"));
    // The core hangs on a plain object one level below the window, so the later check that it is
    // closed covers a core that is not a direct child of its window.
    auto *core = new THrCore(new QObject(&other));
    core->SetRemoteServer(conn);
    core->SetSQL({QStringLiteral("SELECT 1 AS one")});
    core->SetActive(true);
    auto *query = new THrQuery(&other);
    query->SetRemoteServer(conn);
    query->SetSQL({QStringLiteral("SELECT 2 AS two")});
    query->Open();
    auto *fixed = new THRemoteServer(&other);
    fixed->SetComputerName(QStringLiteral("designed"));
    ASSERT_TRUE(core->Active() && query->Active() && conn->Connected());
    EXPECT_TRUE(Told().isEmpty());   // no broker yet: a fixed name is used without telling the launcher

    SetLaunchArguments(QStringList{QStringLiteral("U01")});
    // Creating the form does the work tested here. The connection sits on an unrelated window, yet
    // afterwards it is closed, bound to the new broker and without its fixed name.
    std::unique_ptr<TfmBase> form(TfmBase::CreateForm<TfmBase>());
    TSimpleObjectBroker *broker = form->ObjectBroker();
    ASSERT_NE(broker, nullptr);
    EXPECT_EQ(broker->objectName(), QStringLiteral("SOB"));
    EXPECT_EQ(broker->parent(), form.get());
    EXPECT_TRUE(broker->LoadBalanced);
    ASSERT_EQ(broker->Servers.size(), 3);
    EXPECT_EQ(broker->Servers[2].ComputerName, Poolers[2]);
    EXPECT_FALSE(core->Active());
    EXPECT_FALSE(query->Active());
    EXPECT_FALSE(conn->Connected());
    EXPECT_TRUE(conn->UseBroker());
    EXPECT_EQ(conn->ObjectBroker(), broker);
    EXPECT_TRUE(conn->ComputerName().isEmpty());
    // A plain THRemoteServer is not rebound: it keeps its designed name and gets no broker.
    EXPECT_EQ(fixed->ObjectBroker(), nullptr);
    EXPECT_EQ(fixed->ComputerName(), QStringLiteral("designed"));

    // The first two listed servers are down: the launcher hears each name before its attempt.
    broker->Random = [](int) { return 0; };
    // With Random fixed at 0 the servers are tried in listed order, so stopping poolers 1 and 2
    // gives two failed attempts before the third answers.
    Pooler("stop", 1);
    Pooler("stop", 2);
    core->SetActive(true);
    EXPECT_EQ(conn->ComputerName(), Poolers[2]);
    EXPECT_EQ(core->DataSet()->FieldByName(QStringLiteral("one"))->AsInteger(), 1);
    // The third name is told last, so once it is in Output the two before it are there as well and
    // the full list can be compared.
    ASSERT_TRUE(WaitFor(Poolers[2]));
    EXPECT_EQ(Told(), Poolers);

    // All down: the broker's error; one back: found again.
    core->SetActive(false);
    conn->Close();
    // The connection still holds the name of the server it found. Emptying it makes the next
    // activation ask the broker again.
    conn->SetComputerName(QString());
    Pooler("stop", 3);
    EXPECT_THROW(core->SetActive(true), EBrokerError);
    // Only the second pooler is up now, so the search must end at Poolers[1], whatever was used
    // before.
    Pooler("start", 2);
    core->SetActive(true);
    EXPECT_EQ(conn->ComputerName(), Poolers[1]);
}

TEST_F(ServerSetup, WithoutListedServersNoBrokerIsMadeAndConnectionsKeepTheirDesign)
{
    // Has to happen before the form is created, because creation is when the listed servers lead
    // to a broker.
    QFile::remove(Config.filePath(QStringLiteral("TALVCFG.ini")));
    QWidget other;
    auto *conn = new THMIDASConnection(&other);
    conn->SetComputerName(QStringLiteral("127.0.0.1:") + Env("KDX_PG_PORT"));
    SetLaunchArguments(QStringList{QStringLiteral("U01")});
    std::unique_ptr<TfmBase> form(TfmBase::CreateForm<TfmBase>());
    EXPECT_EQ(form->ObjectBroker(), nullptr);
    EXPECT_FALSE(conn->UseBroker());
    conn->Open();
    EXPECT_TRUE(conn->Connected());
    EXPECT_EQ(conn->ComputerName(), QStringLiteral("127.0.0.1:") + Env("KDX_PG_PORT"));
}

TEST(ReconcileMessage, IsAnErrorBoxOfTheDialogServiceOnceAWindowExists)
{
    // Collects the messages in place of real boxes, so it must exist before anything is shown.
    // This test has no fixture and therefore takes back its launch arguments itself at the end.
    TTestDialogs dialogs;
    SetLaunchArguments(QStringList{});
    std::unique_ptr<TfmBase> form(TfmBase::CreateForm<TfmBase>());
    ShowReconcileMessage(QStringLiteral("鍵值重覆,資料無法新增！"));
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_EQ(dialogs.Messages[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("鍵值重覆,資料無法新增！"));
    EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgDlgButtons(mbOK));
    SetLaunchArguments(std::nullopt);
}

} // namespace
