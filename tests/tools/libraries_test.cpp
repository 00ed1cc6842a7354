// The command-line tools stand on the ground and the report engine: neither loads a widget library.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace {
TEST(ToolLibraries, NoWidgetLibraryIsLoaded)
{
    for (const char *tool : {"kdxtool", "kdx-launcher"}) {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {QStringLiteral(KDX_BIN_DIR "/tools/") + QLatin1String(tool)});
        ASSERT_TRUE(ldd.waitForFinished(30000)) << tool;
        ASSERT_EQ(ldd.exitCode(), 0) << tool;
        const QString libs = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        ASSERT_TRUE(libs.contains(QStringLiteral("libQt6Core"))) << tool << "\n" << libs.toStdString();
        EXPECT_FALSE(libs.contains(QStringLiteral("libQt6Widgets"))) << tool << "\n" << libs.toStdString();
        EXPECT_FALSE(libs.contains(QStringLiteral("libQt6PrintSupport"))) << tool << "\n" << libs.toStdString();
    }
}
} // namespace
