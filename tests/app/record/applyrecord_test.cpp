/*
 * Checks the in-memory record and its helpers without touching a file: clearing, access to members
 * through the field table, the rule for English copies, payer defaults, code lists and the
 * conversion between text and lines. The field table links the tests together, since each of its
 * rows names a key and the member that holds it, and the tests walk it instead of listing members
 * by hand. The parameterized tests give small rows of input and expected result to one shared
 * body.
 */
#include <common/printers.h>
#include <app/record/applyrecord.h>

#include <gtest/gtest.h>

namespace {

// Fills the members through the table first, so a field added there later is covered without
// changing this test.
TEST(ApplyRecord, ClearLeavesOnlyTheTwoDefaults)
{
    TApplyRecord a;
    for (const auto &f : ApplyFields()) {
        if (QString *t = a.Text(f.Key))
            *t = QStringLiteral("x");
        if (QStringList *l = a.Lines(f.Key))
            *l = {QStringLiteral("x")};
        // Any answer other than ynUnanswered would do, because that is the state Clear() must
        // restore.
        if (TYesNoAnswer *y = a.Answer(f.Key))
            *y = ynNo;
    }
    a.TestItems.append({QStringLiteral("A1"), QStringLiteral("B")});
    a.Clear();

    for (const auto &f : ApplyFields()) {
        if (const QString *t = a.Text(f.Key)) {
            const QString expected = f.Key == u"TEST_KIND" ? QStringLiteral("2")
                                     : f.Key == u"PRO_COUNT" ? QStringLiteral("1")
                                                             : QString();
            EXPECT_EQ(*t, expected) << f.Key.toStdString();
        }
        if (const QStringList *l = a.Lines(f.Key))
            EXPECT_TRUE(l->isEmpty()) << f.Key.toStdString();
        if (const TYesNoAnswer *y = a.Answer(f.Key))
            EXPECT_EQ(*y, ynUnanswered) << f.Key.toStdString();
    }
    EXPECT_TRUE(a.TestItems.isEmpty());
    EXPECT_EQ(a, TApplyRecord());   // a fresh record starts cleared
}

// Compares each row's kind with the three accessors: exactly one of them may return a member for a
// given key, and the other two return null.
TEST(ApplyRecord, EveryFieldOfTheTableIsAMember)
{
    TApplyRecord a;
    for (const auto &f : ApplyFields()) {
        const bool lines = a.Lines(f.Key) != nullptr, answer = a.Answer(f.Key) != nullptr;
        EXPECT_EQ(lines, f.Kind == fkLines) << f.Key.toStdString();
        EXPECT_EQ(answer, f.Kind == fkAnswer) << f.Key.toStdString();
        EXPECT_EQ(a.Text(f.Key) != nullptr, !lines && !answer) << f.Key.toStdString();
    }
    EXPECT_EQ(ApplyFields().size(), 15 + 12 + 7);
    // No two rows share a member: each field written through the table keeps its own value.
    for (const auto &f : ApplyFields()) {
        // All rows are written before any is read back. If two shared a member, the later key
        // would overwrite the earlier one, and the second loop would find it.
        if (f.TextMember)
            a.*f.TextMember = f.Key;
        else if (f.LinesMember)
            a.*f.LinesMember = {f.Key};
    }
    for (const auto &f : ApplyFields()) {
        if (f.TextMember)
            EXPECT_EQ(a.*f.TextMember, f.Key);
        else if (f.LinesMember)
            EXPECT_EQ(a.*f.LinesMember, QStringList{f.Key});
    }
    a.SAMP_SIGN = ynYes;
    // The lookup ignores case, and it reaches the very member set directly above.
    EXPECT_EQ(*a.Answer(u"samp_sign"), ynYes);
    EXPECT_EQ(*a.Answer(u"SAMP_REFUND"), ynUnanswered);
    EXPECT_EQ(a.Text(u"R_ID"), nullptr);   // a test item's key, not the record's
    // Comparing addresses shows that FindField returns the table's own entry, not a copy. Index 16
    // is the seventeenth row.
    EXPECT_EQ(FindField(u"cname"), &ApplyFields()[16]);
    // FindField also knows the fields of a test item, although the record's own Text() does not.
    EXPECT_EQ(FindField(u"R_NAME")->Hint, QStringLiteral("檢驗項目名稱為必須輸入!"));
    // A count key belongs to a list and is not a field of its own.
    EXPECT_EQ(FindField(u"COUNT"), nullptr);
}

struct CopyEngRow {
    const char *name;
    const char *copyEng;
    bool required;
};

// The required flag depends on COPY_ENG alone; the other members stay as a new record has them.
class EnglishRequired : public testing::TestWithParam<CopyEngRow> {};

TEST_P(EnglishRequired, FollowsTheTrimmedNumber)
{
    TApplyRecord a;
    a.COPY_ENG = QString::fromUtf8(GetParam().copyEng);
    EXPECT_EQ(a.EnglishRequired(), GetParam().required);
}

// English is required when the trimmed text is a whole number above zero that fits in 32 bits.
// Thus "  3 " and "007" count, while "2a", the full-width digit and 2147483648, one more than the
// largest int, do not.
INSTANTIATE_TEST_SUITE_P(
    CopyEng, EnglishRequired,
    testing::Values(CopyEngRow{"empty", "", false}, CopyEngRow{"zero", "0", false}, CopyEngRow{"one", "1", true},
                    CopyEngRow{"blanks_around", "  3 ", true}, CopyEngRow{"leading_zeros", "007", true},
                    CopyEngRow{"negative", "-2", false}, CopyEngRow{"letters", "2a", false},
                    CopyEngRow{"int_max", "2147483647", true},
                    CopyEngRow{"beyond_32_bits", "2147483648", false},   // unreadable, counts as 0
                    CopyEngRow{"fullwidth_digit", "２", false}),
    [](const auto &r) { return std::string(r.param.name); });

struct PayerRow {
    const char *name;
    const char *source;
    const char *target;
    // The target's text after the call, which equals the target before it whenever nothing is
    // copied.
    const char *after;
    // The return value expected from the call, telling the caller whether the target changed.
    bool copied;
};

class PayerDefault : public testing::TestWithParam<PayerRow> {};

// Each row runs through both pairs, ID and name, so the two functions must follow the same rule.
TEST_P(PayerDefault, CopiesOnlyIntoAnEmptyTarget)
{
    const auto &r = GetParam();
    TApplyRecord a;
    a.APPLNAME_ID = QString::fromUtf8(r.source);
    a.PAY_COMPANY_ID = QString::fromUtf8(r.target);
    EXPECT_EQ(a.DefaultPayCompanyId(), r.copied);
    EXPECT_EQ(a.PAY_COMPANY_ID, QString::fromUtf8(r.after));

    a.APPLNAME_CHI = QString::fromUtf8(r.source);
    a.PAY_COMPANY = QString::fromUtf8(r.target);
    EXPECT_EQ(a.DefaultPayCompany(), r.copied);
    EXPECT_EQ(a.PAY_COMPANY, QString::fromUtf8(r.after));
}

// The target is not trimmed: a single blank counts as text and is left alone. With both sides
// empty there is nothing to copy, so the result is false even though the target is empty.
INSTANTIATE_TEST_SUITE_P(Payer, PayerDefault,
                         testing::Values(PayerRow{"empty_target", "台灣公司", "", "台灣公司", true},
                                         PayerRow{"target_has_text", "台灣公司", "別家", "別家", false},
                                         PayerRow{"blank_target_is_text", "台灣公司", " ", " ", false},
                                         PayerRow{"empty_source", "", "", "", false}),
                         [](const auto &r) { return std::string(r.param.name); });

TEST(ApplyRecord, CodeItemsAndUnknownCodes)
{
    EXPECT_EQ(CodeItemText(TestKindCodes(), QStringLiteral("2")), QStringLiteral("普通件"));
    EXPECT_EQ(CodeItemText(McnTypeCodes(), QStringLiteral("03")), QStringLiteral("CNS3765 / 66"));
    EXPECT_EQ(CodeItemText(SampTimeCodes(), QStringLiteral("P")), QStringLiteral("下午"));
    EXPECT_EQ(CodeItemText(DeliverWayCodes(), QStringLiteral("1")), QStringLiteral("自領"));
    // An unknown code gives an empty text, not an error, which suits records that may carry codes
    // outside the lists.
    EXPECT_TRUE(CodeItemText(TestKindCodes(), QStringLiteral("9")).isEmpty());
    EXPECT_TRUE(CodeItemText(SampTimeCodes(), QStringLiteral("a")).isEmpty());   // codes are upper case
    EXPECT_EQ(McnTypeCodes().size(), 6);
}

TEST(ApplyRecord, LineCountIgnoresOneEmptyLastLine)
{
    EXPECT_EQ(TextToLines(QString()), QStringList());
    EXPECT_EQ(TextToLines(QStringLiteral("a\r\nb")), (QStringList{"a", "b"}));
    EXPECT_EQ(TextToLines(QStringLiteral("a\r\nb\r\n")), (QStringList{"a", "b"}));
    // Only one empty last line is dropped. The text splits into "a", "" and "", and the first
    // empty line is kept.
    EXPECT_EQ(TextToLines(QStringLiteral("a\r\n\r\n")), (QStringList{"a", ""}));
    // A bare line feed separates lines just as CR LF does. Here one of two empty parts is dropped,
    // which leaves one empty line, unlike the empty text above, which has none.
    EXPECT_EQ(TextToLines(QStringLiteral("\n")), (QStringList{""}));
    // CR LF goes between the lines and not after the last one.
    EXPECT_EQ(LinesToText({"a", "b"}), QStringLiteral("a\r\nb"));
}

} // namespace
