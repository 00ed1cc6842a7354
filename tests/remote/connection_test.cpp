// Connections through the broker against the three poolers of the test run: failover in the order the broker
// hands servers out, the launcher told each name, the broker's error when none is left, and recovery when one
// comes back.
#include "servers.h"

#include <remote/connection.h>
#include <remote/settings.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each test starts with the three poolers running and a broker whose choice is fixed, so it can
// stop chosen poolers and state exactly which servers the connection tries and in what order.
class Failover : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pooler numbers run from 1 to 3 while Poolers() is indexed from 0: stopping pooler 1
        // takes down Poolers()[0].
        for (int n = 1; n <= 3; ++n)
            Pooler("start", n);
        Broker = MakeServerBroker(Poolers(), &Owner);
        ASSERT_TRUE(Broker);
        EXPECT_EQ(Broker->objectName(), QStringLiteral("SOB"));
        EXPECT_TRUE(Broker->LoadBalanced);
        Broker->Random = [](int) { return 0; };   // always the first not marked failed: a known order
        Conn = new THMIDASConnection(&Owner);
        Conn->BindToBroker(Broker);
        TRemoteSettings s;
        // The limit of 4000 ms in the silent server test rests on this value.
        s.ConnectTimeoutMs = 2000;
        Conn->SetSettings(s);
        // Told records one name per attempt, in order, so a test can check the tries that failed
        // as well as the server reached in the end.
        Conn->OnTellLauncher = [this](THMIDASConnection *sender, const QString &name) {
            EXPECT_EQ(sender, Conn);
            Told << name;
        };
    }
    // Runs after a failed assertion too. Tests outside this fixture also connect to a pooler, so
    // one left stopped here would make them fail.
    void TearDown() override
    {
        for (int n = 1; n <= 3; ++n)
            Pooler("start", n);
    }

    // Parent of the connection, which is deleted with it; the raw pointers below are not deleted
    // by hand.
    QObject Owner;
    TSimpleObjectBroker *Broker = nullptr;
    THMIDASConnection *Conn = nullptr;
    QStringList Told;
};

TEST_F(Failover, ConnectsToTheFirstServerAndReachesItsTransactionInterface)
{
    Conn->Open();
    EXPECT_EQ(Told, QStringList{Poolers()[0]});
    ASSERT_NE(Conn->GetDataBase(), nullptr);
    EXPECT_EQ(Conn->GetServerName(), QStringLiteral("kdxtest-pg"));
    Conn->GetDataBase()->StartTrans();
    EXPECT_TRUE(Conn->GetDataBase()->GetInTrans());
    Conn->GetDataBase()->RollbackTrans();
    Conn->Close();
    EXPECT_EQ(Conn->GetDataBase(), nullptr);
    EXPECT_EQ(Conn->ComputerName(), Poolers()[0]);   // kept for the next connect unless cleared
}

TEST_F(Failover, WithTheFirstServerDownLandsOnTheNextAndTellsTheLauncherEachName)
{
    Pooler("stop", 1);
    Conn->Open();
    // The stopped server is tried first and marked failed; index 0 of those left is then
    // Poolers()[1], so two names are told.
    EXPECT_EQ(Told, (QStringList{Poolers()[0], Poolers()[1]}));
    EXPECT_EQ(Conn->ComputerName(), Poolers()[1]);
    EXPECT_EQ(Conn->LastComputerName(), Poolers()[1]);
    EXPECT_TRUE(Broker->Servers[0].HasFailed);
}

TEST_F(Failover, WithTwoOfThreeDownLandsOnTheThird)
{
    Pooler("stop", 1);
    Pooler("stop", 2);
    Conn->Open();
    EXPECT_EQ(Told, Poolers());
    EXPECT_EQ(Conn->ComputerName(), Poolers()[2]);
    EXPECT_NE(Conn->AppServer(), nullptr);
}

TEST_F(Failover, WithAllDownRaisesTheBrokersErrorAndFindsAServerThatCameBack)
{
    for (int n = 1; n <= 3; ++n)
        Pooler("stop", n);
    try {
        Conn->Open();
        // FAIL leaves the test at once, so a connect that succeeds does not run on into the checks
        // below.
        FAIL() << "connected";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No server available."));
    }
    // Each server once, then each once more after the marks were cleared: never without end.
    EXPECT_EQ(Told, Poolers() + Poolers());
    EXPECT_FALSE(Conn->Connected());

    // Pooler 1 stays down, and the next Open tries it first again: the marks of the failed Open do
    // not shut a server out for good.
    Pooler("start", 2);
    Told.clear();
    Conn->Open();
    EXPECT_EQ(Conn->ComputerName(), Poolers()[1]);
    EXPECT_EQ(Told, (QStringList{Poolers()[0], Poolers()[1]}));
}

TEST_F(Failover, LoadBalancingSpreadsConnectionsOverTheServers)
{
    // An empty function removes the fixed choice made in SetUp, leaving the choice to the broker.
    Broker->Random = {};
    QSet<QString> used;
    // Stops as soon as all three were seen. With an even choice, the chance that 40 connects miss
    // one of them is about 3 * (2/3)^40, less than one in a million.
    for (int i = 0; i < 40 && used.size() < 3; ++i) {
        Conn->Close();
        // The name outlives Close, so without clearing it the next Open would go back to the same
        // server and nothing would spread.
        Conn->SetComputerName(QString());
        Conn->Open();
        used.insert(Conn->ComputerName());
    }
    EXPECT_EQ(used.size(), 3);
}

TEST(Connect, TheStartBindsTheProgramsConnectionsToTheServersOfTheConfigurationFile)
{
    QTemporaryDir dir;
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    // Must come before SetupServerBroker, so that it reads the file written below and not the
    // configuration of the user who runs the tests.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    QFile f(dir.filePath(QStringLiteral("TALVCFG.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The single entry is numbered 7 with none before it, so reading the list must not end at the
    // first number that is absent.
    f.write(QStringLiteral("[APServer]\r\napserver7=%1\r\n").arg(Poolers()[2]).toLatin1());
    // Closing flushes the buffered text to disk; the broker setup opens the file by itself.
    f.close();
    QObject window;
    // A connection with a fixed server, placed under the same window: binding has to pass it by
    // and leave its name as it is.
    auto *fixed = new THRemoteServer(&window);
    fixed->SetComputerName(PgDirect());
    auto *conn = new THMIDASConnection(new QObject(&window));   // owned further down: found all the same
    conn->SetComputerName(QStringLiteral("designed-name"));
    TSimpleObjectBroker *broker = SetupServerBroker(TLaunchParams({QStringLiteral("U01"), {}, {}, {}, {}, {}, QStringLiteral("標題")}), {}, &window);
    ASSERT_NE(broker, nullptr);
    BindConnectionsToBroker(&window, broker);
    EXPECT_TRUE(conn->UseBroker());
    // The designed name has to go, or the Open below would have a name to keep instead of one
    // given by the broker.
    EXPECT_TRUE(conn->ComputerName().isEmpty());
    EXPECT_EQ(fixed->ObjectBroker(), nullptr);
    EXPECT_EQ(fixed->ComputerName(), PgDirect());
    conn->Open();
    EXPECT_EQ(conn->ComputerName(), Poolers()[2]);
    // Without any listed server there is no broker, and connections keep what they were designed with.
    EXPECT_EQ(SetupServerBroker(TLaunchParams({QStringLiteral("U01"), {}, {}, {}, {}, {}, QStringLiteral("*標題")}), {}, &window), nullptr);
    qputenv("XDG_CONFIG_HOME", oldHome);
}

// A listening socket nobody accepts on: the system completes a connection to it, nobody ever answers.
class TSilentServer
{
public:
    TSilentServer()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed structure leaves the port at 0, which asks the system for any free one;
        // getsockname below reads back which it gave.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The calls run in order and stop at the first that fails. The backlog of 8 holds the
        // connections the system completes, since accept is not called.
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FFd, 8) != 0)
            throw std::runtime_error("no silent server");
        socklen_t len = sizeof a;
        ::getsockname(FFd, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
    }
    ~TSilentServer() { ::close(FFd); }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }

private:
    int FFd = -1;
    int FPort = 0;
};

TEST_F(Failover, AServerThatNeverAnswersIsGivenUpAfterTheTimeoutAndTheNextOneUsed)
{
    TSilentServer silent;
    // Put in front so that the fixed choice takes it first; the three poolers each move up by one
    // index.
    Broker->Servers.prepend({silent.Address(), true, false});
    QElapsedTimer clock;
    clock.start();
    Conn->Open();
    // Less than two timeouts of 2000 ms, so a second wait on the silent server would break the
    // limit.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(Told, (QStringList{silent.Address(), Poolers()[0]}));
    EXPECT_EQ(Conn->ComputerName(), Poolers()[0]);
}

TEST(Connect, AServerThatAcceptsAndNeverAnswersGivesUpWithinTheTimeout)
{
    TSilentServer silent;

    THRemoteServer conn;
    TRemoteSettings s;
    s.ConnectTimeoutMs = 1000;
    conn.SetSettings(s);
    conn.SetComputerName(silent.Address());
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(conn.Open(), ERemoteError);
    const qint64 took = clock.elapsed();
    // The lower bound shows that the timeout ended the attempt and not an early refusal, with 100
    // ms of slack; the upper one leaves 1500 ms for a slow machine.
    EXPECT_GE(took, 900);
    EXPECT_LT(took, 2500);
}

TEST(Connect, WithoutABrokerAFixedComputerNameIsUsedAndAFailureIsReported)
{
    THRemoteServer conn;
    conn.SetComputerName(PgDirect());
    conn.Open();
    EXPECT_NE(conn.GetDataBase(), nullptr);
    conn.Close();
    // Nothing is expected to listen on port 1, so the system refuses at once, and without a broker
    // there is no next server to try.
    conn.SetComputerName(QStringLiteral("127.0.0.1:1"));
    EXPECT_THROW(conn.Open(), ERemoteError);
}

TEST(Connect, WithNeitherBrokerNorComputerNameTheEmbeddedDatabaseOfTheDataFolderIsUsed)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    THRemoteServer conn;
    conn.Open();
    // The cast gives null for any other kind of session, so this checks which kind of database was
    // opened.
    auto *lite = dynamic_cast<TSqliteSession *>(conn.AppServer());
    ASSERT_NE(lite, nullptr);
    EXPECT_TRUE(lite->FileName().startsWith(dir.path())) << lite->FileName().toStdString();
    EXPECT_TRUE(lite->FileName().endsWith(QStringLiteral("/kdx.sqlite")));
    EXPECT_FALSE(conn.GetServerName().isEmpty());
    qputenv("XDG_DATA_HOME", old);
}

TEST(Connect, TheAccountAndDatabaseNeverAppearInAFailureMessage)
{
    // A service that names a database the server does not have: the refusal names neither it nor the account.
    QTemporaryDir dir;
    const QString service = dir.filePath(QStringLiteral("pg_service.conf"));
    QFile f(service);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[kdx]\ndbname=secretdb_x\nuser=secretuser_x\n");
    f.close();
    const QByteArray old = qgetenv("PGSERVICEFILE");
    // libpq looks for service definitions in the file this variable names, so it has to be set
    // before Open.
    qputenv("PGSERVICEFILE", service.toLocal8Bit());
    THRemoteServer conn;
    conn.SetComputerName(PgDirect());
    try {
        conn.Open();
        // Unlike FAIL this does not leave the function, so the variable is still put back at the
        // end.
        ADD_FAILURE() << "connected";
    } catch (const ERemoteError &e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("secretdb_x"))) << e.what();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("secretuser_x"))) << e.what();
        // The address does belong in the message: it tells the user which server refused.
        EXPECT_TRUE(e.Message().contains(PgDirect())) << e.what();
    }
    qputenv("PGSERVICEFILE", old);
}

TEST(ServerAddress, HostWithOptionalPort)
{
    // Host and Port are compared for accepted texts alone; Port 0 there means that the text gave
    // none.
    struct Case { const char *Text; bool Ok; const char *Host; int Port; };
    // A port must lie in 1 to 65535, so 0 and 70000 are refused. Several colons without brackets
    // are one IPv6 host: "::1" has no port, while "[::1]:5433" gives host "::1" and port 5433. A
    // space is refused; in a libpq connection string it separates one setting from the next.
    for (const Case &c : {Case{"db1", true, "db1", 0}, Case{"10.0.0.5:6432", true, "10.0.0.5", 6432},
                          Case{"[::1]:5433", true, "::1", 5433}, Case{"::1", true, "::1", 0}, Case{"db1:0", false, "", 0},
                          Case{"db1:70000", false, "", 0}, Case{"db1:x", false, "", 0}, Case{"", false, "", 0},
                          Case{"a b", false, "", 0}, Case{"h dbname=x", false, "", 0}}) {
        TServerAddress a;
        EXPECT_EQ(ParseServerAddress(QString::fromUtf8(c.Text), a), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(a.Host, QString::fromUtf8(c.Host)) << c.Text;
            EXPECT_EQ(a.Port, c.Port) << c.Text;
        }
    }
}

} // namespace
