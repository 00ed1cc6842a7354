// The command-line tools stand on the ground and the report engine: none loads a widget library, and the
// file commands load no GUI library at all.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

namespace {
QString librariesOf(const char *tool)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(KDX_BIN_DIR "/tools/") + QLatin1String(tool)});
    EXPECT_TRUE(ldd.waitForFinished(30000)) << tool;
    EXPECT_EQ(ldd.exitCode(), 0) << tool;
    return QString::fromLocal8Bit(ldd.readAllStandardOutput());
}

TEST(ToolLibraries, NoWidgetLibraryIsLoaded)
{
    for (const char *tool : {"kdxtool", "kdxtool-pdf", "kdx-launcher"}) {
        const QString libs = librariesOf(tool);
        ASSERT_TRUE(libs.contains(QStringLiteral("libQt6Core"))) << tool << "\n" << libs.toStdString();
        EXPECT_FALSE(libs.contains(QStringLiteral("libQt6Widgets"))) << tool << "\n" << libs.toStdString();
        EXPECT_FALSE(libs.contains(QStringLiteral("libQt6PrintSupport"))) << tool << "\n" << libs.toStdString();
    }
}

// dump, make and copy read and write files only: no GUI, font or D-Bus library comes with them.
TEST(ToolLibraries, FileCommandsLoadTheCoreLibraryOnly)
{
    for (const char *tool : {"kdxtool", "kdx-launcher"}) {
        const QString libs = librariesOf(tool);
        for (const char *gui : {"libQt6Gui", "libQt6DBus", "libfontconfig", "libX11", "libEGL"})
            EXPECT_FALSE(libs.contains(QLatin1String(gui))) << tool << " loads " << gui << "\n" << libs.toStdString();
    }
}
} // namespace
