// The Windows font names of the form and the screens resolve to the installed Arphic faces.
#include <common/printers.h>
#include <frame/fonts.h>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

namespace {
TEST(FontSubstitutions, WindowsNamesResolveToArphicFaces)
{
    InstallFontSubstitutions();
    InstallFontSubstitutions();   // a second call adds nothing
    struct {
        const char *Asked;
        const char *Resolved;
    } const rows[] = {
        {"標楷體", "AR PL UKai TW"},
        {"細明體", "AR PL UMing TW"},
        {"新細明體", "AR PL UMing TW"},
        {"MS Sans Serif", "AR PL UMing TW"},   // the tab captions
        {"System", "AR PL UMing TW"},          // the windows' own font
    };
    for (const auto &r : rows) {
        const QString asked = QString::fromUtf8(r.Asked);
        EXPECT_EQ(QFont::substitutes(asked), QStringList{QString::fromUtf8(r.Resolved).toLower()});   // Qt keeps them lower-case
        QFont font(asked);
        font.setPointSize(12);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(r.Resolved)) << r.Asked;
        font.setBold(true);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(r.Resolved)) << r.Asked;
    }
    EXPECT_EQ(PrintFontFamily(), QStringLiteral("標楷體"));
}
} // namespace
