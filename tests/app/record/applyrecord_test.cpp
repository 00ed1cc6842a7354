#include <common/printers.h>
#include <app/record/applyrecord.h>

#include <gtest/gtest.h>

namespace {

TEST(ApplyRecord, ClearLeavesOnlyTheTwoDefaults)
{
    TApplyRecord a;
    a.APPLNAME_CHI = QStringLiteral("測試");
    a.OTHER_CHI = {QStringLiteral("x")};
    a.TestItems.append({QStringLiteral("A1"), QStringLiteral("B")});
    a.SAMP_SIGN = ynYes;
    a.Clear();
    TApplyRecord expected;
    EXPECT_EQ(a, expected);
    EXPECT_EQ(a.TEST_KIND, QStringLiteral("2"));
    EXPECT_EQ(a.PRO_COUNT, QStringLiteral("1"));
    for (const auto &f : ApplyFields()) {
        if (const QString *t = a.Text(f.Key); t && f.Key != u"TEST_KIND" && f.Key != u"PRO_COUNT")
            EXPECT_TRUE(t->isEmpty()) << f.Key.toStdString();
        if (const QStringList *l = a.Lines(f.Key))
            EXPECT_TRUE(l->isEmpty()) << f.Key.toStdString();
        if (const TYesNoAnswer *y = a.Answer(f.Key))
            EXPECT_EQ(*y, ynUnanswered) << f.Key.toStdString();
    }
    EXPECT_TRUE(a.TestItems.isEmpty());
}

} // namespace
