// The Windows font names of the screens resolve to the installed Arphic faces.
#include <common/printers.h>
#include <gui/fonts.h>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

namespace {
TEST(FontSubstitutions, ScreenFontsResolveToArphicMing)
{
    InstallFontSubstitutions();
    InstallFontSubstitutions();   // a second call adds nothing
    // "MS Sans Serif" for the tab captions, "System" for the windows' own font.
    for (const char *asked : {"細明體", "新細明體", "MS Sans Serif", "System"}) {
        const QString name = QString::fromUtf8(asked);
        EXPECT_EQ(QFont::substitutes(name), QStringList{QStringLiteral("ar pl uming tw")});   // Qt keeps them lower-case
        QFont font(name);
        font.setPointSize(12);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("AR PL UMing TW")) << asked;
        font.setBold(true);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("AR PL UMing TW")) << asked;
    }
}
} // namespace
