// The server list of a run: which section the launch parameters choose, the keys read, where the file is found.
#include <common/printers.h>
#include <remote/serverlist.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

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

const QByteArray kIni = "[APServer]\r\napserver1=prod1\r\napserver3 = prod3:6432\r\n"
                        "[TESTAPServer]\r\nAPSERVER2=test2\r\napserver30=test30\r\napserver31=never\r\napserver0=never\r\n"
                        "apserver02=never\r\n";

TEST_P(ServerList, FollowsTheLaunchParameters)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TALVCFG.ini"));
    Write(file, kIni);
    EXPECT_EQ(BuildServerList(GetParam().Params, QStringLiteral("built-in"), file), GetParam().Expected);
}

const QStringList kProd{QStringLiteral("prod1"), QStringLiteral("prod3:6432")};
const QStringList kTest{QStringLiteral("test2"), QStringLiteral("test30")};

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
    EXPECT_TRUE(BuildServerList({QStringLiteral("U01")}, QStringLiteral("built-in"), QStringLiteral("/nonexistent/TALVCFG.ini")).isEmpty());
    EXPECT_EQ(BuildServerList({QStringLiteral("TEST")}, QStringLiteral("built-in"), QString()), QStringList{QStringLiteral("built-in")});
}

TEST(ServerListFile, IsFoundInTheUsersConfigurationFolderFirstThenTheSystems)
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user")), system = dir.filePath(QStringLiteral("system"));
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME"), oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", user.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", system.toLocal8Bit());
    QDir().mkpath(user);
    Write(system + QStringLiteral("/TALVCFG.ini"), "[APServer]\napserver1=from-system\n");
    EXPECT_EQ(ReadServerSection(FindServerConfig(), kServerSection), QStringList{QStringLiteral("from-system")});
    Write(user + QStringLiteral("/TALVCFG.ini"), "[APServer]\napserver1=from-user\n");
    EXPECT_EQ(ReadServerSection(FindServerConfig(), kServerSection), QStringList{QStringLiteral("from-user")});
    qputenv("XDG_CONFIG_HOME", oldHome);
    qputenv("XDG_CONFIG_DIRS", oldDirs);
}

} // namespace
