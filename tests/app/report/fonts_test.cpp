// The printed form's font name resolves to the installed Arphic face.
#include <app/report/printfont.h>
#include <common/printers.h>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

namespace {
TEST(FontSubstitutions, PrintFontResolvesToArphicKai)
{
    InstallPrintFont();
    InstallPrintFont();   // a second call adds nothing
    EXPECT_EQ(PrintFontFamily(), QStringLiteral("標楷體"));
    EXPECT_EQ(QFont::substitutes(PrintFontFamily()), QStringList{QStringLiteral("ar pl ukai tw")});   // Qt keeps them lower-case
    QFont font(PrintFontFamily());
    font.setPointSize(12);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("AR PL UKai TW"));
    font.setBold(true);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("AR PL UKai TW"));
}
} // namespace
