// The server list of a run: which section the launch parameters choose, the keys read, where the file is found.
#include <common/printers.h>
#include <remote/serverlist.h>
#include <remote/settings.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates the missing parent folders and replaces any earlier content. A failed open is a fatal
// failure, but it only leaves this helper: the calling test carries on without the file. QFile
// closes on return, so the text is on disk before the caller reads it.
void Write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

struct ListCase
{
    const char *Name;
    QStringList Params;
    QStringList Expected;
};

class ServerList : public testing::TestWithParam<ListCase>
{
};

// The sections differ on purpose in spacing around "=", letter case of the key and a gap in the
// numbers (1, then 3). Numbers 2 and 30 are expected in the test list, while 31, 0 and the
// zero-padded 02 must be ignored.
const QByteArray kIni = "[APServer]\r\napserver1=prod1\r\napserver3 = prod3:6432\r\n"
                        "[TESTAPServer]\r\nAPSERVER2=test2\r\napserver30=test30\r\napserver31=never\r\napserver0=never\r\n"
                        "apserver02=never\r\n";

TEST_P(ServerList, FollowsTheLaunchParameters)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TALVCFG.ini"));
    Write(file, kIni);
    EXPECT_EQ(BuildServerList(TLaunchParams(GetParam().Params), QStringLiteral("built-in"), file), GetParam().Expected);
}

// The absent apserver2 does not end the list: prod3 still follows prod1, and its port stays part
// of the text.
const QStringList kProd{QStringLiteral("prod1"), QStringLiteral("prod3:6432")};
const QStringList kTest{QStringLiteral("test2"), QStringLiteral("test30")};

// Parameters count from 1, so parameter 7 is index 6 and most rows fill seven places to reach it.
// In operatorNamedTest, parameter 1 is plain "U01" and the match comes from parameter 3, giving
// built-in, test2, test30. An empty parameter list falls back to the production section.
INSTANTIATE_TEST_SUITE_P(Rules, ServerList, testing::Values(
    // "TEST" anywhere in parameter 1, case-sensitive: the built-in address first, then the test section.
    ListCase{"testInsideAWord", {QStringLiteral("UTESTER"), {}, {}, {}, {}, {}, {}}, QStringList{QStringLiteral("built-in")} + kTest},
    ListCase{"lowerCaseTestIsNoTest", {QStringLiteral("utest"), {}, {}, {}, {}, {}, {}}, kProd},
    ListCase{"operatorNamedTest", {QStringLiteral("U01"), {}, QStringLiteral("王測試"), {}, {}, {}, QStringLiteral("Title")},
             QStringList{QStringLiteral("built-in")} + kTest},
    // "*" leading parameter 7: the test section without the built-in address; "*" further on is nothing.
    ListCase{"starInTitle", {QStringLiteral("U01"), {}, {}, {}, {}, {}, QStringLiteral("*標題")}, kTest},
    ListCase{"starLater", {QStringLiteral("U01"), {}, {}, {}, {}, {}, QStringLiteral("標*題")}, kProd},
    ListCase{"noParameters", {}, kProd}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(ServerListFile, AMissingFileReadsAsEmptyAndTestModeStillHasTheBuiltInAddress)
{
    // Production mode adds no built-in address, so without a file there is nothing to return.
    EXPECT_TRUE(BuildServerList(TLaunchParams({QStringLiteral("U01")}), QStringLiteral("built-in"), QStringLiteral("/nonexistent/TALVCFG.ini")).isEmpty());
    EXPECT_EQ(BuildServerList(TLaunchParams({QStringLiteral("TEST")}), QStringLiteral("built-in"), QString()), QStringList{QStringLiteral("built-in")});
}

TEST(ServerListFile, IsFoundInTheUsersConfigurationFolderFirstThenTheSystems)
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user")), system = dir.filePath(QStringLiteral("system"));
    // These variables belong to the whole process, so the old values are kept for the tests that
    // run after this one.
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME"), oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", user.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", system.toLocal8Bit());
    // The user's folder exists but is still empty, so the first lookup has to go past it to the
    // system's.
    QDir().mkpath(user);
    Write(system + QStringLiteral("/TALVCFG.ini"), "[APServer]\napserver1=from-system\n");
    EXPECT_EQ(ReadServerSection(FindServerConfig(), kServerSection), QStringList{QStringLiteral("from-system")});
    Write(user + QStringLiteral("/TALVCFG.ini"), "[APServer]\napserver1=from-user\n");
    // Both files exist now and only the user's address is expected: the first file found wins, and
    // the two are not merged. The path is looked up afresh, so a remembered result would fail
    // here.
    EXPECT_EQ(ReadServerSection(FindServerConfig(), kServerSection), QStringList{QStringLiteral("from-user")});
    // Reached even after a mismatch, because the checks above are EXPECT and not ASSERT.
    qputenv("XDG_CONFIG_HOME", oldHome);
    qputenv("XDG_CONFIG_DIRS", oldDirs);
}

TEST(RemoteSettings, ComeFromTheConfigurationFolderAndKeepTheEmbeddedFileInTheDataFolder)
{
    QTemporaryDir dir;
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME"), oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // This folder is never created, which keeps a configuration installed on the machine out of
    // the defaults read next.
    qputenv("XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("none")).toLocal8Bit());
    const TRemoteSettings defaults = ReadRemoteSettings();
    EXPECT_EQ(defaults.ServiceName, QStringLiteral("kdx"));
    EXPECT_EQ(defaults.ConnectTimeoutMs, 5000);
    Write(dir.filePath(QStringLiteral("kdx/remote.ini")),
          "[Remote]\nServiceName=plant2\nConnectTimeoutMs=1500\nEmbeddedFileName=../elsewhere.db\nTestServerAddress=10.1.1.1\n");
    const TRemoteSettings s = ReadRemoteSettings();
    EXPECT_EQ(s.ServiceName, QStringLiteral("plant2"));
    EXPECT_EQ(s.ConnectTimeoutMs, 1500);
    EXPECT_EQ(s.EmbeddedFileName, QStringLiteral("kdx.sqlite"));   // a path is refused: the file stays in the data folder
    EXPECT_EQ(s.TestServerAddress, QStringLiteral("10.1.1.1"));
    qputenv("XDG_CONFIG_HOME", oldHome);
    qputenv("XDG_CONFIG_DIRS", oldDirs);
}

} // namespace
