// The program kdx5172 and the launcher stand-in run as processes, as users meet them: several users on one
// machine, a program folder where users may write the log but make no new file, a long program identifier.
#include <common/printers.h>
#include <frame/big5.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace {

const QString kProgram = QStringLiteral(KDX_BIN_DIR "/app/kdx5172");
const QString kLauncher = QStringLiteral(KDX_BIN_DIR "/tools/kdx-launcher");

// A throw-away user of the machine, made for one test and removed after it. Only root can make one.
class TOtherUser
{
public:
    static bool CanMake() { return ::geteuid() == 0; }

    TOtherUser() : FName(QStringLiteral("kdxt%1").arg(QCoreApplication::applicationPid()))
    {
        // Tests running side by side may hold the user database's lock for a moment.
        for (int attempt = 0; attempt < 50 && !Made(); ++attempt) {
            QProcess::execute(QStringLiteral("useradd"),
                              {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-s"),
                               QStringLiteral("/usr/sbin/nologin"), FName});
            if (!Made())
                QThread::msleep(200);
        }
    }
    ~TOtherUser()
    {
        for (int attempt = 0; attempt < 50 && Made(); ++attempt)
            if (QProcess::execute(QStringLiteral("userdel"), {FName}) != 0)
                QThread::msleep(200);
    }
    TOtherUser(const TOtherUser &) = delete;
    TOtherUser &operator=(const TOtherUser &) = delete;

    bool Made() const { return ::getpwnam(FName.toLatin1().constData()) != nullptr; }
    uid_t Uid() const { return ::getpwnam(FName.toLatin1().constData())->pw_uid; }
    gid_t Gid() const { return ::getpwnam(FName.toLatin1().constData())->pw_gid; }
    // Gives the user a file or folder of ours.
    bool Own(const QString &path) const
    {
        return ::chown(QFile::encodeName(path).constData(), Uid(), Gid()) == 0;
    }

private:
    QString FName;
};

// One way to start a process: as ourselves, or as another user.
struct TRunAs {
    const TOtherUser *User = nullptr;   // nullptr: as ourselves
    QProcessEnvironment Env;

    void Start(QProcess &p, const QString &program, const QStringList &args) const
    {
        p.setProcessEnvironment(Env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (User)
            p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(User->Uid()),
                                                           QStringLiteral("--regid=%1").arg(User->Gid()),
                                                           QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                                           program} + args);
        else
            p.start(program, args);
    }
};

class Program : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kProgram)) << "build the kdx5172 target";
        ASSERT_TRUE(QFile::exists(kLauncher)) << "build the kdx-launcher target";
        ASSERT_TRUE(folder.isValid());
        // The program and the launcher are copied where any user of the machine reaches them; the log is
        // written beside the program's copy.
        ASSERT_TRUE(QFile::copy(kProgram, programPath()));
        ASSERT_TRUE(QFile::copy(kLauncher, launcherPath()));
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::Permissions(0x7755)));
    }

    QString programPath() const { return folder.filePath(QStringLiteral("kdx5172")); }
    QString launcherPath() const { return folder.filePath(QStringLiteral("kdx-launcher")); }
    QString logPath() const { return folder.filePath(QStringLiteral("Action.Log")); }

    // A user's session: a private runtime folder of the user's, a home, the offscreen screen.
    static std::optional<TRunAs> Session(const TOtherUser *user, const QString &runtime)
    {
        if (user && !user->Own(runtime))
            return std::nullopt;
        TRunAs as{user, QProcessEnvironment::systemEnvironment()};
        as.Env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        as.Env.insert(QStringLiteral("HOME"), runtime);
        as.Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return as;
    }

    static QStringList Params(const QString &identifier)
    {
        return {QStringLiteral("U01"), QStringLiteral("secret"), QStringLiteral("王小明"), QString(), QString(),
                identifier, QStringLiteral("委託試驗申請書"), QStringLiteral("W")};
    }

    QStringList LogLines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = Big5::decode(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Waits until the program has logged its start (its window is made and listens for the launcher), or ended.
    bool WaitForStart(QProcess &program, int known) const
    {
        for (int i = 0; i < 1000; ++i) {
            const QStringList lines = LogLines();
            if (lines.size() > known && lines.constLast().contains(QStringLiteral(" - 動作: 程式執行 (ParamStr: ")))
                return true;
            if (program.waitForFinished(20))
                return false;
        }
        return false;
    }

    // Ends the program with the launcher's command 0, sent by the launcher of the same session; the
    // program's exit code, or -1 when it crashed or did not end.
    int EndProgram(QProcess &program, const TRunAs &as, const QString &identifier)
    {
        QProcess send;
        as.Start(send, launcherPath(), {QStringLiteral("--send"), identifier, QStringLiteral("0")});
        EXPECT_TRUE(send.waitForFinished(20000));
        const QString said = QString::fromUtf8(send.readAll());
        EXPECT_EQ(send.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral(" -> ") + identifier + QStringLiteral(": sent"))) << said.toStdString();
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // A session in which the folder takes no new file but the file at writable may be written. Root makes files
    // anywhere: the session is then another user's, to whom only that file belongs.
    std::optional<TRunAs> WithoutNewFiles(std::optional<TOtherUser> &other, const QString &writable,
                                          const QString &runtime)
    {
        if (TOtherUser::CanMake()) {
            other.emplace();
            if (!other->Made() || !other->Own(writable))
                return std::nullopt;
        } else if (!QFile::setPermissions(folder.path(), QFile::Permissions(0x5555))) {
            return std::nullopt;
        }
        return Session(other ? &*other : nullptr, runtime);
    }

    QTemporaryDir folder;
};

// A launcher of one user holds its block and listens; the program of another user, started meanwhile, runs
// and is reached by its own user's launcher.
TEST_F(Program, UsersOfOneMachineHaveTheirOwnLauncherLink)
{
    if (!TOtherUser::CanMake())
        GTEST_SKIP() << "needs root: runs the program as a second user of the machine";
    TOtherUser other;
    ASSERT_TRUE(other.Made());
    ASSERT_TRUE(other.Own(folder.path()));   // the other user's program writes its log there
    // Both users share the machine's temporary folder, as they share /tmp.
    QTemporaryDir sharedTmp, mineRuntime, otherRuntime;
    ASSERT_EQ(::chmod(QFile::encodeName(sharedTmp.path()).constData(), 01777), 0);
    std::optional<TRunAs> me = Session(nullptr, mineRuntime.path());
    std::optional<TRunAs> them = Session(&other, otherRuntime.path());
    ASSERT_TRUE(me && them);
    me->Env.insert(QStringLiteral("TMPDIR"), sharedTmp.path());
    them->Env.insert(QStringLiteral("TMPDIR"), sharedTmp.path());

    QProcess myLauncher;
    me->Start(myLauncher, launcherPath(), {QStringLiteral("--listen")});
    ASSERT_TRUE(myLauncher.waitForStarted());
    ASSERT_TRUE(myLauncher.waitForReadyRead(20000));
    ASSERT_TRUE(QString::fromUtf8(myLauncher.readAll()).contains(QStringLiteral("listening as TVZQMenuDesktopForm")));

    // The other user's own launcher is not refused either.
    QProcess theirLauncher;
    them->Start(theirLauncher, launcherPath(), {QStringLiteral("--listen")});
    ASSERT_TRUE(theirLauncher.waitForStarted());
    ASSERT_TRUE(theirLauncher.waitForReadyRead(20000));
    EXPECT_TRUE(QString::fromUtf8(theirLauncher.readAll()).contains(QStringLiteral("listening as")));

    const QString identifier = QStringLiteral("KDX5172");
    QProcess program;
    them->Start(program, programPath(), Params(identifier));
    ASSERT_TRUE(WaitForStart(program, 0)) << "exit " << program.exitCode() << ": "
                                          << program.readAll().toStdString();
    EXPECT_EQ(EndProgram(program, *them, identifier), 0) << program.readAll().toStdString();
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - 動作: 程式結束")));

    for (QProcess *l : {&myLauncher, &theirLauncher}) {
        l->closeWriteChannel();   // --listen ends with its input
        EXPECT_TRUE(l->waitForFinished(20000));
        EXPECT_EQ(l->exitCode(), 0);
    }
}

// The program's folder lets its user write the log but make no file beside it: the log is still cut to its
// newest 3000 lines when the window is made.
TEST_F(Program, LogInAFolderWithoutRoomForANewFileIsStillTrimmed)
{
    QByteArray old;
    for (int i = 1; i <= 3500; ++i)
        old += "舊的第 " + QByteArray::number(i) + " 行\r\n";
    {
        QFile log(logPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(Big5::encode(QString::fromUtf8(old)));
    }
    std::optional<TOtherUser> other;
    QTemporaryDir runtime;
    const std::optional<TRunAs> as = WithoutNewFiles(other, logPath(), runtime.path());
    ASSERT_TRUE(as);

    const QString identifier = QStringLiteral("KDX5172");
    QProcess program;
    as->Start(program, programPath(), Params(identifier));
    ASSERT_TRUE(WaitForStart(program, 0)) << program.readAll().toStdString();
    EXPECT_EQ(EndProgram(program, *as, identifier), 0) << program.readAll().toStdString();
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::Permissions(0x7755)));

    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 3002);
    EXPECT_EQ(lines[0], QStringLiteral("舊的第 501 行"));
    EXPECT_EQ(lines[2999], QStringLiteral("舊的第 3500 行"));
    EXPECT_TRUE(lines[3000].contains(QStringLiteral(" - 動作: 程式執行 (ParamStr: ")));
    EXPECT_TRUE(lines[3001].endsWith(QStringLiteral(" - 動作: 程式結束")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);   // the program, the launcher and the log
}

// The exchange file, there, is not rewritten in place: a save that cannot make its new file beside the old one
// fails with its clear error, and the old file stays whole.
TEST_F(Program, ExchangeFileInAFolderWithoutRoomForANewFileIsKept)
{
    const QString tool = folder.filePath(QStringLiteral("kdxtool"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KDX_BIN_DIR "/tools/kdxtool"), tool));
    const QString in = folder.filePath(QStringLiteral("IN.KDX"));
    const QString out = folder.filePath(QStringLiteral("TWRPT000.KDX"));
    ASSERT_TRUE(QFile::copy(QDir::cleanPath(QStringLiteral(KDX_TEST_DATA "/../../record/data/full.KDX")), in));
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[VERSION]\r\nVERSION=old\r\n");
    }
    std::optional<TOtherUser> other;
    QTemporaryDir runtime;
    const std::optional<TRunAs> as = WithoutNewFiles(other, out, runtime.path());
    ASSERT_TRUE(as);
    QProcess copy;
    as->Start(copy, tool, {QStringLiteral("copy"), in, out});
    ASSERT_TRUE(copy.waitForFinished(20000));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::Permissions(0x7755)));
    const QString said = QString::fromUtf8(copy.readAll());
    EXPECT_EQ(copy.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Unable to write to ") + out)) << said.toStdString();
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "[VERSION]\r\nVERSION=old\r\n");
}

// The launcher reaches a program under the identifier it started the program with, however long: both cut it
// as the window class takes it (63 Big5 bytes, never half a character).
struct IdentifierRow {
    const char *name;
    QString identifier;
};

class LongIdentifier : public Program, public testing::WithParamInterface<IdentifierRow> {};

TEST_P(LongIdentifier, LauncherReachesTheProgram)
{
    QTemporaryDir runtime;
    std::optional<TRunAs> as = Session(nullptr, runtime.path());
    ASSERT_TRUE(as);
    const QString identifier = GetParam().identifier;
    QProcess program;
    as->Start(program, programPath(), Params(identifier));
    ASSERT_TRUE(WaitForStart(program, 0)) << program.readAll().toStdString();
    EXPECT_EQ(EndProgram(program, *as, identifier), 0) << program.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, LongIdentifier,
    testing::Values(IdentifierRow{"short", QStringLiteral("KDX5172")},
                    IdentifierRow{"seventy_ascii", QStringLiteral("KDX5172_") + QString(62, QLatin1Char('X'))},
                    // 4 + 2 * 29 = 62 bytes fit; the thirtieth character would end past 63.
                    IdentifierRow{"cut_before_a_chinese_character",
                                  QStringLiteral("KDX_") + QString(33, QChar(0x7533))}),
    [](const auto &r) { return std::string(r.param.name); });

} // namespace
