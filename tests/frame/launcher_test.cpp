/*
 * Tests the link between a launcher and other programs: a small shared block that carries a server
 * name, messages registered by name, and named endpoints that receive them over local sockets.
 * LinkTest points XDG_RUNTIME_DIR at a temporary folder before a block or endpoint is made, and
 * puts it back afterwards. Two cases start this same program as a child that runs one disabled
 * LinkChild case; parent and child keep in step through the lines the child prints. The Notify
 * cases join the parts: the name goes into the block, a message follows, and the handler reads the
 * block while the sender waits.
 */
#include <common/printers.h>
#include <frame/big5.h>
#include <frame/launcher.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Every test gets its own runtime folder, where the blocks and the sockets of the link live, so that tests running
// side by side (and a real launcher on the machine) never meet.
class LinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Has to come before the first call that looks for the link folder. LinkFolder below
        // proves that the variable took effect, and leaves the kdx folder in place for the cases
        // that put files or sockets there themselves.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        ASSERT_EQ(LinkFolder(), dir.filePath(QStringLiteral("kdx")) + QLatin1Char('/'));
        // Sending refuses message numbers that are not registered, so the names get their numbers
        // before each test.
        RegisterLauncherMessages();
    }
    void TearDown() override
    {
        // qgetenv gives an empty array for an unset variable too, so that case goes back to unset
        // and not to an empty value.
        if (oldRuntime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }
    // Where the socket of an endpoint of that name lies.
    QString linkPath(const QString &name) const { return dir.filePath(QStringLiteral("kdx/") + name); }

    // Starts this test program again, running only the named helper case.
    void startChild(QProcess &child, const char *helper, const QStringList &args = {})
    {
        // A copy of the present environment, so the child inherits the runtime folder set in SetUp
        // and meets the parent there.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GTEST_FILTER"), QString::fromLatin1(helper));
        // The helper cases carry the DISABLED_ prefix to keep them out of a normal run; without
        // this setting the filter would select them but not run them.
        env.insert(QStringLiteral("GTEST_ALSO_RUN_DISABLED_TESTS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Failures printed by the child come in with its other lines and can be shown in the
        // parent's messages.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), args);
        ASSERT_TRUE(child.waitForStarted());
    }
    // Reads the child's output until a line starting with prefix arrives; returns that line.
    static QString waitLine(QProcess &child, const QString &prefix, QString *all = nullptr)
    {
        // Holds only what this call has read. Lines passed over on the way to the prefix are
        // consumed, so a later call cannot find them.
        QString seen;
        for (;;) {
            // Lines already buffered are used up before waiting, because waitForReadyRead reports
            // only new data and could wait in vain for a line that has already come.
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                seen += line + QLatin1Char('\n');
                if (line.startsWith(prefix)) {
                    if (all)
                        *all = seen;
                    return line;
                }
            }
            // The 20 seconds apply to each wait for more output, not to the whole call. When time
            // runs out or the child ends, an empty string comes back and all holds what was read
            // so far, including an unfinished line.
            if (!child.waitForReadyRead(20000)) {
                if (all)
                    *all = seen + QString::fromUtf8(child.readAll());
                return {};
            }
        }
    }

    QTemporaryDir dir;
    QByteArray oldRuntime;
};

// ---- Shared block ------------------------------------------------------------------------------------------

class SharedBlock : public LinkTest {};

TEST_F(SharedBlock, SecondOpenSharesTheSameBytes)
{
    TSharedMemory a(kLauncherBlockName, kLauncherBlockSize);
    TSharedMemory b(kLauncherBlockName, kLauncherBlockSize);
    ASSERT_NE(a.Memory(), nullptr);
    ASSERT_NE(b.Memory(), nullptr);
    EXPECT_EQ(a.Size(), 256);
    EXPECT_EQ(a.Name(), QStringLiteral("Rondeo Execute Program Shared Mem"));
    WriteServerName(a, QStringLiteral("AP-主機一"));
    EXPECT_EQ(ReadServerName(b), QStringLiteral("AP-主機一"));
    // Built from a bare pointer, the array ends at the first zero byte, so this compares the
    // stored Big5 text and its terminator together.
    EXPECT_EQ(QByteArray(static_cast<const char *>(b.Memory())), Big5::encode(QStringLiteral("AP-主機一")));
}

// The block is the user's own, in the user's runtime folder, and goes with its last holder: the next one starts
// empty, as a fresh mapping does.
TEST_F(SharedBlock, LivesInTheUsersRuntimeFolderUntilItsLastHolderLeaves)
{
    const QString path = SharedMemoryPath(kLauncherBlockName);
    ASSERT_TRUE(path.startsWith(dir.path() + QLatin1Char('/'))) << path.toStdString();
    {
        TSharedMemory a(kLauncherBlockName, kLauncherBlockSize);
        TSharedMemory b(kLauncherBlockName, kLauncherBlockSize);
        WriteServerName(a, QStringLiteral("AP1"));
        const QFileInfo file(path);
        ASSERT_TRUE(file.exists());
        EXPECT_EQ(file.size(), 256);
        // The mask keeps only the bits for group and others, and none of them may be set.
        EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
        EXPECT_EQ(QFileInfo(LinkFolder()).permissions() & (QFile::ExeOther | QFile::ExeGroup), QFile::Permissions());
        // b still holds the block, so the file and its content must stay; only the end of the
        // scope releases the last holder.
        a.Close();
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(ReadServerName(b), QStringLiteral("AP1"));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    TSharedMemory fresh(kLauncherBlockName, kLauncherBlockSize);
    // The size is given so that all the bytes are compared, not just those before the first zero.
    EXPECT_EQ(QByteArray(static_cast<const char *>(fresh.Memory()), kLauncherBlockSize),
              QByteArray(kLauncherBlockSize, '\0'));
}

// The link folder is the user's private one: one left open to others is closed again, and a file standing in its
// place is no folder to meet in.
TEST_F(SharedBlock, LinkFolderIsKeptPrivateAndNeverAFileInItsPlace)
{
    // The hexadecimal digits stand for owner, user, group and others: 7755 lets group and others
    // read and enter the folder.
    ASSERT_TRUE(QFile::setPermissions(LinkFolder(), QFile::Permissions(0x7755)));
    // This call is what closes the folder again; the check below looks at its effect.
    const QString folder = LinkFolder();
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
              QFile::Permissions());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile file(dir.filePath(QStringLiteral("kdx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // With a file in the way there is no folder, and the lines below follow from that: the block
    // throws, while Listen and SendLinkMessage report false.
    EXPECT_EQ(LinkFolder(), QString());
    EXPECT_THROW(TSharedMemory(kLauncherBlockName, kLauncherBlockSize), ESharedMemoryError);
    TLinkEndpoint ep;
    EXPECT_FALSE(ep.Listen(QStringLiteral("KDX5172")));
    EXPECT_FALSE(SendLinkMessage(QStringLiteral("KDX5172"), WM_SETAP, 1, 0));
}

TEST_F(SharedBlock, BlockWhosePlaceIsTakenCannotBeOpened)
{
    // A folder made at the very path of the block, so the file cannot be opened there.
    ASSERT_TRUE(QDir().mkpath(SharedMemoryPath(kLauncherBlockName)));
    try {
        TSharedMemory block(kLauncherBlockName, kLauncherBlockSize);
        FAIL() << "opened a folder as the block";
    } catch (const ESharedMemoryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Shared Memory Create File Mapping Error."));
    }
}

TEST_F(SharedBlock, ASmallerExistingBlockIsRefusedNotOverrun)
{
    TSharedMemory small(QStringLiteral("kdx small block"), 16);
    try {
        // The same name with a larger size: the block exists, but is too short for the view asked
        // for. The message therefore differs from that of a block that could not be created.
        TSharedMemory big(QStringLiteral("kdx small block"), 256);
        FAIL() << "opened a 16-byte block as 256 bytes";
    } catch (const ESharedMemoryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File Mapping Map View Error"));
    }
    // The failed open released what it had: the first holder still works.
    WriteServerName(small, QStringLiteral("ok"));
    EXPECT_EQ(ReadServerName(small), QStringLiteral("ok"));
}

TEST_F(SharedBlock, SizeOfNothingCannotBeCreated)
{
    try {
        TSharedMemory none(QStringLiteral("kdx empty"), 0);
        FAIL();
    } catch (const ESharedMemoryError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Shared Memory Create File Mapping Error."));
    }
}

TEST_F(SharedBlock, CloseReleasesOnce)
{
    TSharedMemory block(kLauncherBlockName, kLauncherBlockSize);
    // After Close the object stays usable but empty: Memory is null, a second Close does nothing,
    // reading gives an empty name and writing is ignored.
    block.Close();
    EXPECT_EQ(block.Memory(), nullptr);
    EXPECT_NO_THROW(block.Close());
    EXPECT_EQ(ReadServerName(block), QString());
    WriteServerName(block, QStringLiteral("ignored"));
}

struct NameRow {
    const char *name;
    QString text;
    QByteArray stored;   // bytes before the terminating zero
};

class ServerNameInBlock : public LinkTest, public testing::WithParamInterface<NameRow> {};

TEST_P(ServerNameInBlock, IsZeroTerminatedBig5CutTo255Bytes)
{
    TSharedMemory block(kLauncherBlockName, kLauncherBlockSize);
    // A new block is all zeros and would hide a missing terminator. Filled with x, it has a zero
    // behind the name only if WriteServerName put it there.
    std::memset(block.Memory(), 'x', kLauncherBlockSize);
    WriteServerName(block, GetParam().text);
    const char *bytes = static_cast<const char *>(block.Memory());
    const QByteArray &want = GetParam().stored;
    EXPECT_EQ(QByteArray(bytes, want.size()), want);
    // For a name of 255 bytes this is index 255, the last byte of the block.
    EXPECT_EQ(bytes[want.size()], '\0');
    EXPECT_EQ(ReadServerName(block), Big5::decode(want));
}

// The limit is 255 because one of the 256 bytes is kept for the terminating zero. In the last row
// 127 characters of two bytes make 254; a 128th would need 256, so it is left out whole and one
// byte stays unused.
INSTANTIATE_TEST_SUITE_P(
    Names, ServerNameInBlock,
    testing::Values(NameRow{"empty", QString(), QByteArray()},
                    NameRow{"ascii", QStringLiteral("tcp://10.0.0.5"), QByteArray("tcp://10.0.0.5")},
                    NameRow{"chinese", QStringLiteral("測試主機"), Big5::encode(QStringLiteral("測試主機"))},
                    NameRow{"exactly255", QString(255, QLatin1Char('a')), QByteArray(255, 'a')},
                    NameRow{"longer_is_cut", QString(300, QLatin1Char('b')), QByteArray(255, 'b')},
                    // 255 is odd: a double-byte character may not be cut in half.
                    NameRow{"chinese_cut_whole", QString(200, QChar(0x4E3B)), Big5::encode(QString(127, QChar(0x4E3B)))}),
    [](const auto &r) { return std::string(r.param.name); });

TEST_F(SharedBlock, TwoProcessesShareOneBlock)
{
    // Created and written before the child starts, so the child must find the parent's text and
    // not an empty block.
    TSharedMemory mine(kLauncherBlockName, kLauncherBlockSize);
    WriteServerName(mine, QStringLiteral("from parent"));
    QProcess child;
    startChild(child, "LinkChild.DISABLED_SharedBlock");
    QString output;
    const QString line = waitLine(child, QStringLiteral("child read:"), &output);
    EXPECT_EQ(line, QStringLiteral("child read: from parent")) << output.toStdString();
    // The child prints this after writing, so from here on its name must be visible in the
    // parent's mapping.
    ASSERT_FALSE(waitLine(child, QStringLiteral("child wrote"), &output).isEmpty()) << output.toStdString();
    EXPECT_EQ(ReadServerName(mine), QStringLiteral("子程序的主機"));
    // The child is waiting for a line on its input and ends once it gets this one.
    child.write("done\n");
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitCode(), 0);
}

// ---- Messages ----------------------------------------------------------------------------------------------

TEST(LinkMessages, RegisteredOncePerNameInTheHighRange)
{
    RegisterLauncherMessages();
    // Kept in constants so that the second registration below can be compared with the first
    // numbers.
    const quint16 setAP = WM_SETAP;
    const quint16 setMenu = WM_SETMENU;
    EXPECT_GE(setAP, 0xC000);
    EXPECT_GE(setMenu, 0xC000);
    EXPECT_NE(setAP, setMenu);
    RegisterLauncherMessages();
    EXPECT_EQ(WM_SETAP, setAP);
    EXPECT_EQ(RegisterLinkMessage(QStringLiteral("WM_SETMENU")), setMenu);
    EXPECT_EQ(LinkMessageName(setAP), QStringLiteral("WM_SETAP"));
    EXPECT_EQ(LinkMessageName(setMenu), QStringLiteral("WM_SETMENU"));
    // A number that was never registered has no name, and an empty name gets 0 in place of a
    // number.
    EXPECT_EQ(LinkMessageName(0x0010), QString());
    EXPECT_EQ(RegisterLinkMessage(QString()), 0);
}

// ---- Endpoints ---------------------------------------------------------------------------------------------

struct Received {
    quint16 Msg;
    qintptr WParam;
    qintptr LParam;
};

class Endpoint : public LinkTest
{
protected:
    void listenAs(TLinkEndpoint &ep, const QString &name)
    {
        // Records each message and answers ten times WParam, so that a result such as 40 for 4 can
        // only come from this handler. It is set before Listen, so no message can arrive without
        // it.
        ep.OnMessage = [this](TLinkEndpoint *, quint16 m, qintptr w, qintptr l) -> qintptr {
            got.append({m, w, l});
            return w * 10;
        };
        ASSERT_TRUE(ep.Listen(name));
    }
    QList<Received> got;
};

TEST_F(Endpoint, InProcessSendIsHandledBeforeItReturns)
{
    TLinkEndpoint ep;
    listenAs(ep, QStringLiteral("KDX5172"));
    EXPECT_TRUE(LinkEndpointExists(QStringLiteral("KDX5172")));
    // Starts at a value the handler would not give, so the check shows that the answer was
    // written.
    qintptr result = -1;
    EXPECT_TRUE(SendLinkMessage(QStringLiteral("KDX5172"), WM_SETAP, 4, 0, &result));
    // The test runs no event loop of its own: the message must already be here when the send
    // returns.
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().Msg, WM_SETAP);
    EXPECT_EQ(got.first().WParam, 4);
    EXPECT_EQ(result, 40);
}

TEST_F(Endpoint, NothingListeningOrUnregisteredMessageIsNotSent)
{
    EXPECT_FALSE(LinkEndpointExists(QStringLiteral("Nobody")));
    EXPECT_FALSE(SendLinkMessage(QStringLiteral("Nobody"), WM_SETAP, 1, 0));
    TLinkEndpoint ep;
    listenAs(ep, QStringLiteral("KDX5172"));
    // An endpoint is listening, but the number was never registered, so the send is refused and
    // got stays empty.
    EXPECT_FALSE(SendLinkMessage(QStringLiteral("KDX5172"), 0x0112, 1, 0));
    ep.Close();
    EXPECT_FALSE(ep.IsListening());
    EXPECT_FALSE(SendLinkMessage(QStringLiteral("KDX5172"), WM_SETAP, 1, 0));
    EXPECT_TRUE(got.isEmpty());
}

TEST_F(Endpoint, OneLiveOwnerPerName)
{
    TLinkEndpoint first;
    listenAs(first, QStringLiteral("KDX5172"));
    TLinkEndpoint second;
    // The refused attempt must not disturb the first owner either: the message below still reaches
    // it.
    EXPECT_FALSE(second.Listen(QStringLiteral("KDX5172")));
    EXPECT_TRUE(SendLinkMessage(QStringLiteral("KDX5172"), WM_SETAP, 2, 0));
    EXPECT_EQ(got.size(), 1);
}

TEST_F(Endpoint, DestroyedEndpointStopsListening)
{
    {
        TLinkEndpoint ep;
        listenAs(ep, QStringLiteral("KDX5172"));
    }
    EXPECT_FALSE(LinkEndpointExists(QStringLiteral("KDX5172")));
    EXPECT_FALSE(SendLinkMessage(QStringLiteral("KDX5172"), WM_SETAP, 2, 0));
}

TEST_F(Endpoint, NameLeftBehindByADeadProgramIsTakenOver)
{
    // What a program that died leaves: a bound socket file that nobody listens on.
    const QByteArray path = QFile::encodeName(linkPath(QStringLiteral("KDX5172")));
    // Done with system calls so that no cleanup takes place: bind creates the file, and closing
    // the descriptor does not remove it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than the field, not equal to it, so that a zero is left behind it;
    // the address was zeroed above.
    ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(linkPath(QStringLiteral("KDX5172"))));
    TLinkEndpoint ep;
    // The path is taken just as in OneLiveOwnerPerName, but nobody answers behind it, so here
    // Listen must succeed.
    listenAs(ep, QStringLiteral("KDX5172"));
    EXPECT_TRUE(ep.IsListening());
    EXPECT_TRUE(SendLinkMessage(QStringLiteral("KDX5172"), WM_SETAP, 1, 0));
}

TEST_F(Endpoint, FileOfTheSameNameThatIsNoSocketIsLeftAlone)
{
    QFile other(linkPath(QStringLiteral("KDX5172")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("data");
    other.close();
    TLinkEndpoint ep;
    EXPECT_FALSE(ep.Listen(QStringLiteral("KDX5172")));
    // Listen had to fail without deleting or emptying the file, so its content is read back.
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "data");
}

TEST_F(Endpoint, ClassNameCannotPointOutsideTheLinkFolder)
{
    TLinkEndpoint ep;
    // Dots and slashes become underscores: the six characters of ../../ give six, and the slash
    // behind evil gives one, hence ______evil_KDX below. The sender applies the same change, so
    // the unchanged name still reaches the endpoint.
    listenAs(ep, QStringLiteral("../../evil/KDX"));
    EXPECT_TRUE(SendLinkMessage(QStringLiteral("../../evil/KDX"), WM_SETAP, 3, 0));
    EXPECT_EQ(got.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(LinkFolder()).absoluteFilePath(QStringLiteral("../../evil"))));
    EXPECT_TRUE(QFileInfo::exists(linkPath(QStringLiteral("______evil_KDX"))));
}

TEST_F(Endpoint, ErrorInTheHandlerIsNotTheSendersAndAnswersZero)
{
    TLinkEndpoint ep;
    ep.OnMessage = [](TLinkEndpoint *, quint16, qintptr, qintptr) -> qintptr { Abort(); };
    ASSERT_TRUE(ep.Listen(QStringLiteral("KDX5172")));
    qintptr result = -1;
    // The message did arrive, so the send reports true; only the answer is lost, and result
    // changes from -1 to 0.
    EXPECT_NO_THROW(EXPECT_TRUE(SendLinkMessage(QStringLiteral("KDX5172"), WM_SETAP, 4, 0, &result)));
    EXPECT_EQ(result, 0);
}

TEST_F(Endpoint, SendToAnotherProcessWaitsForItsHandler)
{
    QProcess child;
    startChild(child, "LinkChild.DISABLED_Endpoint", {QStringLiteral("KDXCHILD")});
    QString output;
    // The child prints this once it is listening; sending earlier could find no endpoint.
    ASSERT_FALSE(waitLine(child, QStringLiteral("child listening"), &output).isEmpty()) << output.toStdString();
    EXPECT_TRUE(LinkEndpointExists(QStringLiteral("KDXCHILD")));

    // A second owner of the name in this process is refused while the child holds it.
    TLinkEndpoint mine;
    EXPECT_FALSE(mine.Listen(QStringLiteral("KDXCHILD")));

    qintptr result = -1;
    EXPECT_TRUE(SendLinkMessage(QStringLiteral("KDXCHILD"), WM_SETAP, 5, 0, &result));
    EXPECT_EQ(result, 50);   // the answer comes from the child's handler, so the send waited for it
    EXPECT_EQ(waitLine(child, QStringLiteral("child got")), QStringLiteral("child got WM_SETAP 5 0"));

    // A request that is no message ends that connection only.
    {
        QLocalSocket raw;
        raw.connectToServer(linkPath(QStringLiteral("KDXCHILD")));
        ASSERT_TRUE(raw.waitForConnected(5000));
        // Bytes that form no message. The child has to drop this connection by itself, since the
        // parent only waits for it to close.
        raw.write(QByteArray(4000, 'z'));
        raw.flush();
        raw.waitForDisconnected(20000);
        EXPECT_EQ(raw.state(), QLocalSocket::UnconnectedState);
    }
    // WParam 0 tells the child's helper to leave its loop. That it arrives also shows that the
    // endpoint outlived the bad connection.
    EXPECT_TRUE(SendLinkMessage(QStringLiteral("KDXCHILD"), WM_SETAP, 0, 0, &result));
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_FALSE(LinkEndpointExists(QStringLiteral("KDXCHILD")));
}

TEST_F(Endpoint, PeerThatNeverAnswersIsGivenUp)
{
    // Accepts connections (the system does, without our event loop) but never reads or answers.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(linkPath(QStringLiteral("Hung"))));
    // The connection itself succeeds, so only the limit of 200 milliseconds can end the wait for
    // an answer.
    EXPECT_FALSE(SendLinkMessage(QStringLiteral("Hung"), WM_SETAP, 1, 0, nullptr, 200));
}

// ---- Telling the launcher the server -----------------------------------------------------------------------

class Notify : public LinkTest {};

TEST_F(Notify, WithoutLauncherNothingIsWrittenOrSent)
{
    // The test keeps the block open, so an unwanted write would be seen in it afterwards.
    TSharedMemory block(kLauncherBlockName, kLauncherBlockSize);
    WriteServerName(block, QStringLiteral("old"));
    EXPECT_FALSE(NotifyLauncherServer(QStringLiteral("new")));
    EXPECT_EQ(ReadServerName(block), QStringLiteral("old"));
}

TEST_F(Notify, LauncherReadsTheNameWhileTheSendLasts)
{
    TLinkEndpoint launcher;
    QString seen;
    QList<Received> got;
    launcher.OnMessage = [&](TLinkEndpoint *, quint16 m, qintptr w, qintptr l) -> qintptr {
        got.append({m, w, l});
        // The test holds no block outside this handler, and a block vanishes with its last holder.
        // The name can be read here only if the sender keeps its own block open until the send is
        // over.
        TSharedMemory block(kLauncherBlockName, kLauncherBlockSize);
        seen = ReadServerName(block);
        return 0;
    };
    ASSERT_TRUE(launcher.Listen(kLauncherClassName));
    EXPECT_TRUE(NotifyLauncherServer(QStringLiteral("正式主機")));
    EXPECT_EQ(seen, QStringLiteral("正式主機"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().Msg, WM_SETMENU);
    EXPECT_EQ(got.first().WParam, 2);
    EXPECT_EQ(got.first().LParam, 1);
}

TEST_F(Notify, LauncherThatHangsDoesNotHangTheProgram)
{
    QLocalServer hung;
    // Takes the launcher's own name but never answers, so the launcher seems to be there and the
    // notice is really attempted.
    ASSERT_TRUE(hung.listen(linkPath(kLauncherClassName)));
    EXPECT_FALSE(NotifyLauncherServer(QStringLiteral("主機"), 200));
}

// ---- Helper cases run in a child process -------------------------------------------------------------------

TEST(LinkChild, DISABLED_SharedBlock)
{
    TSharedMemory block(kLauncherBlockName, kLauncherBlockSize);
    // Reads before it writes, so the parent can check that its own text came across first.
    std::printf("child read: %s\n", ReadServerName(block).toUtf8().constData());
    WriteServerName(block, QStringLiteral("子程序的主機"));
    std::printf("child wrote\n");
    // Output into a pipe is buffered, so without the flush the parent would wait for lines that
    // are still held here.
    std::fflush(stdout);
    std::string line;
    // Keeps the process and its hold on the block alive until the parent sends a line or closes
    // the input.
    std::getline(std::cin, line);
}

TEST(LinkChild, DISABLED_Endpoint)
{
    const QStringList args = QCoreApplication::arguments();
    // The parent passes the endpoint's name as the first argument after the program's path.
    ASSERT_GE(args.size(), 2);
    TLinkEndpoint ep;
    QEventLoop loop;
    ep.OnMessage = [&](TLinkEndpoint *, quint16 m, qintptr w, qintptr l) -> qintptr {
        std::printf("child got %s %lld %lld\n", LinkMessageName(m).toLatin1().constData(), qlonglong(w), qlonglong(l));
        std::fflush(stdout);
        // The quit is queued instead of called, so this handler still returns and its answer can
        // be sent before the loop ends.
        if (w == 0)
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        return w * 10;
    };
    ASSERT_TRUE(ep.Listen(args.at(1)));
    std::printf("child listening\n");
    std::fflush(stdout);
    // Messages from the other process are taken in by this loop; it runs until one with WParam 0
    // has been handled.
    loop.exec();
}

} // namespace
