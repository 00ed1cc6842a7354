// The window's small rules: digit keys, save-name completion, the open dialog's first folder.
#include <app/entry/entryrules.h>

#include <common/printers.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

TEST(DigitFilter, DigitsBackspaceAndLineFeedOnly)
{
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(DigitFilterAccepts(QLatin1Char(c))) << c;
    EXPECT_TRUE(DigitFilterAccepts(QChar(8)));
    EXPECT_TRUE(DigitFilterAccepts(QChar(10)));
    for (QChar c : {QChar('a'), QChar(' '), QChar('-'), QChar('.'), QChar(13), QChar(0xFF11) /* full-width 1 */})
        EXPECT_FALSE(DigitFilterAccepts(c)) << int(c.unicode());
}

TEST(SaveName, CompletedUnlessItHoldsKdx)
{
    struct Row { const char *chosen, *used; };
    for (const Row &r : {Row{"apply", "apply.KDX"}, Row{"APPLY.KDX.BAK", "APPLY.KDX.BAK"}, Row{"a.kdx", "a.kdx"},
                         Row{"/tmp/x.kd", "/tmp/x.kd.KDX"}, Row{"my.kdxfile", "my.kdxfile"}})
        EXPECT_EQ(CompleteSaveName(QString::fromUtf8(r.chosen)), QString::fromUtf8(r.used)) << r.chosen;
}

TEST(OpenFolder, ConfiguredThenHomeThenDialogChoice)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.filePath("home");
    QDir().mkpath(home);
    // A Windows folder that does not exist here and no such folder at home: the dialog chooses.
    EXPECT_EQ(OpenDialogFolder("C:\\talv", home), QString());
    QDir().mkpath(home + "/talv");
    EXPECT_EQ(OpenDialogFolder("C:\\talv", home), QDir(home).filePath("talv"));
    // A folder that exists is used as configured.
    EXPECT_EQ(OpenDialogFolder(root.path(), home), root.path());
    EXPECT_EQ(OpenDialogFolder("C:\\", home), QString());
}
