// The masked edit: the forms' mask notation, the text it reports, and its refusal of a half-typed field.
#include "entryform.h"

#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/editmask.h>
#include <controls/edits.h>
#include <controls/maskedits.h>

namespace {

const QString kDateMask = QStringLiteral("!999/99/00;0;_");

struct TTranslateRow {
    const char *name;
    const char *mask;
    const char *qt;
};

class MaskTranslation : public testing::TestWithParam<TTranslateRow> {};

TEST_P(MaskTranslation, BecomesQtsNotation)
{
    EXPECT_EQ(TEditMask(QString::fromUtf8(GetParam().mask)).QtInputMask(), QString::fromUtf8(GetParam().qt));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskTranslation,
    testing::Values(
        // "9" optional and "0" required swap their letters; "!" and the text fields are ours alone.
        TTranslateRow{"Date", "!999/99/00;0;_", "000/00/99;_"},
        TTranslateRow{"ChineseLiterals", "!999年99月;0;_", "000年00月;_"},
        TTranslateRow{"LettersAndBlank", "LLL-0;1;*", "AAA-9;*"},
        TTranslateRow{"AlnumAndCase", ">aa<a<>c", ">nn<n!x;_"},
        TTranslateRow{"EscapedLiteralDigit", "\\0 9", "\\0 0;_"},
        TTranslateRow{"QtMetaAsLiteral", "9N9", "0\\N0;_"},
        TTranslateRow{"UnderscoreIsABlank", "99_99", "00 00;_"},
        TTranslateRow{"NoMask", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct TTextRow {
    const char *name;
    const char *mask;
    const char *display;   // what the field shows
    const char *text;      // what it reports
};

class MaskText : public testing::TestWithParam<TTextRow> {};

TEST_P(MaskText, ReportsTheTypedPositions)
{
    const TEditMask mask(QString::fromUtf8(GetParam().mask));
    EXPECT_EQ(mask.TextFromDisplay(QString::fromUtf8(GetParam().display)), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskText,
    testing::Values(
        TTextRow{"FullDate", "!999/99/00;0;_", "113/12/31", "1131231"},
        // A two-digit year: the blank goes in front, so trimming leaves six digits.
        TTextRow{"TwoDigitYear", "!999/99/00;0;_", "99_/12/31", " 991231"},
        TTextRow{"BlankMonthDigit", "!999/99/00;0;_", "113/_1/31", " 113131"},
        // A required position left blank is a gap where it stands, not a leading blank that shifts the date.
        TTextRow{"BlankDayDigit", "!999/99/00;0;_", "991/23/1_", "991231 "},
        TTextRow{"BlankYearAndDayDigit", "!999/99/00;0;_", "99_/12/3_", " 99123 "},
        TTextRow{"Empty", "!999/99/00;0;_", "___/__/__", "       "},
        TTextRow{"WithoutBangBlanksTrail", "999/99/00;0;_", "99_/12/31", "991231 "},
        TTextRow{"LiteralsKept", "999/99/00;1;_", "99_/12/31", "99 /12/31"},
        TTextRow{"ChineseLiterals", "!999年99月;0;_", "113年01月", "11301"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MaskText, ProgramTextRoundTrips)
{
    const TEditMask mask(kDateMask);
    EXPECT_EQ(mask.DisplayFromText(QStringLiteral("1131231")), QStringLiteral("113/12/31"));
    EXPECT_EQ(mask.DisplayFromText(QStringLiteral("991231")), QStringLiteral("_99/12/31"));
    EXPECT_EQ(mask.DisplayFromText(QStringLiteral(" 991231")), QStringLiteral("_99/12/31"));
    EXPECT_EQ(mask.DisplayFromText(QString()), QStringLiteral("___/__/__"));
    // A character its position does not take leaves the position empty.
    EXPECT_EQ(mask.DisplayFromText(QStringLiteral("11x1231")), QStringLiteral("11_/12/31"));
    EXPECT_EQ(mask.TextFromDisplay(mask.DisplayFromText(QStringLiteral(" 991231"))), QStringLiteral(" 991231"));
    EXPECT_EQ(mask.FirstMissing(QStringLiteral("113/12/3_")), 8);
    EXPECT_EQ(mask.FirstMissing(QStringLiteral("___/__/31")), -1);
}

// ---- the edit itself, driven by keys

class MaskForm : public testing::Test
{
protected:
    void SetUp() override
    {
        FEdit = FForm.Add<THMaskEdit>();
        FEdit->SetEditMask(kDateMask);
        FNext = FForm.Add<THEdit>();
        FForm.Show();
        FEdit->setFocus();
        FEdit->setCursorPosition(0);
    }

    TEntryForm FForm;
    THMaskEdit *FEdit = nullptr;
    THEdit *FNext = nullptr;
    TTestDialogs FDialogs;
};

TEST_F(MaskForm, TypedDateReportsItsDigits)
{
    QTest::keyClicks(FEdit, "1131231");
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("113/12/31"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("1131231"));
    EXPECT_EQ(FEdit->MaxLength(), 9);
}

TEST_F(MaskForm, TwoDigitYearGivesALeadingBlank)
{
    QTest::keyClicks(FEdit, "99");
    QTest::keyClick(FEdit, Qt::Key_Right);
    QTest::keyClicks(FEdit, "1231");
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("99_/12/31"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral(" 991231"));
    EXPECT_EQ(FEdit->Text().trimmed(), QStringLiteral("991231"));
}

// A typed blank stands where the reported text puts it, and a field with its blanks at the start shows again
// what it reports.
TEST_F(MaskForm, TypedBlanksAgreeWithTheReportedText)
{
    struct TRow {
        const char *keys;
        const char *shown;
        const char *text;
        bool leadingOnly;   // every blank optional one is in front: the text shows again as the field does
    };
    const TRow rows[] = {
        {" 991231", "_99/12/31", " 991231", true},
        {"  11231", "__1/12/31", "  11231", true},
        {"991231", "991/23/1_", "991231 ", true},
        {"11312 3", "113/12/3_", "113123 ", true},   // a required position takes no blank
        {"1 11231", "1_1/12/31", " 111231", false},
        {"113 11", "113/_1/1_", " 11311 ", false},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.keys);
        FEdit->SetText(QString());
        FEdit->setCursorPosition(0);
        QTest::keyClicks(FEdit, row.keys);
        EXPECT_EQ(FEdit->EditText(), QString::fromUtf8(row.shown));
        EXPECT_EQ(FEdit->Text(), QString::fromUtf8(row.text));
        if (row.leadingOnly)
            EXPECT_EQ(FEdit->Mask().DisplayFromText(FEdit->Text()), FEdit->EditText());
    }
}

TEST_F(MaskForm, TypedBlankCountsAsAChange)
{
    QTest::keyClicks(FEdit, " ");
    EXPECT_TRUE(FEdit->isModified());
    EXPECT_EQ(FEdit->cursorPosition(), 1);
}

// A click puts the caret where typing can go on, never into the empty positions beyond the typed text.
TEST_F(MaskForm, ClickPutsTheCaretWhereTypingGoesOn)
{
    // The first point from the left whose caret position is 'pos'.
    const auto pointAt = [this](int pos) {
        for (int x = 0; x < FEdit->width(); ++x) {
            const QPoint p(x, FEdit->height() / 2);
            if (FEdit->cursorPositionAt(p) == pos)
                return p;
        }
        ADD_FAILURE() << "no point for position " << pos;
        return QPoint();
    };
    struct TRow {
        const char *typed;    // typed before the click
        int clicked;          // the position clicked
        int caret;            // where the caret stands after it
        const char *more;     // typed after the click
        const char *shown;
    };
    const TRow rows[] = {
        {"", 9, 0, "1131231", "113/12/31"},      // empty: the first position, wherever the click lands
        {"", 5, 0, "99", "99_/__/__"},
        {"113", 9, 4, "12", "113/12/__"},       // beyond the typed text: the first blank after it
        {"11312", 2, 2, "9", "119/12/__"},      // within the typed text: where it was clicked
        {"1131231", 1, 1, "2", "123/12/31"},    // a full field keeps the clicked position
    };
    const QPoint right(FEdit->width() - 4, FEdit->height() / 2);
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.typed);
        FEdit->SetText(QString());
        FEdit->setCursorPosition(0);
        QTest::keyClicks(FEdit, row.typed);
        FNext->setFocus();
        QTest::mouseClick(FEdit, Qt::LeftButton, Qt::NoModifier, row.clicked >= 9 ? right : pointAt(row.clicked));
        EXPECT_EQ(TEntryForm::Focus(), FEdit);
        EXPECT_EQ(FEdit->cursorPosition(), row.caret);
        QTest::keyClicks(FEdit, row.more);
        EXPECT_EQ(FEdit->EditText(), QString::fromUtf8(row.shown));
    }
}

TEST_F(MaskForm, LettersDoNotGoIntoDigitPositions)
{
    QTest::keyClicks(FEdit, "1a1");
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("11_/__/__"));
}

TEST_F(MaskForm, EmptyTextClearsTheField)
{
    FEdit->SetText(QStringLiteral("1131231"));
    FEdit->SetText(QString());
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("___/__/__"));
    EXPECT_TRUE(FEdit->Text().trimmed().isEmpty());
}

TEST_F(MaskForm, HalfTypedRequiredPositionsRefuseTheLeaving)
{
    QTest::keyClicks(FEdit, "11312");
    QTest::keyClick(FEdit, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FEdit);
    ASSERT_EQ(FDialogs.Messages.size(), 1);
    EXPECT_EQ(FDialogs.Messages.at(0).Type, TMsgDlgType::mtError);
    EXPECT_EQ(FEdit->cursorPosition(), 7);   // the first empty day digit
    // Escape abandons the typing; then the field may be left.
    QTest::keyClick(FEdit, Qt::Key_Escape);
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("___/__/__"));
    QTest::keyClick(FEdit, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FNext);
}

TEST_F(MaskForm, AnUntouchedEmptyFieldMayBeLeft)
{
    int exits = 0;
    FEdit->OnExit = [&](QObject *) { ++exits; };
    QTest::keyClick(FEdit, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FNext);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
}

TEST_F(MaskForm, FillingOnLeavingStaysInsideTheMask)
{
    FEdit->SetAddChar('0');
    // Nothing typed: blanks and literals are no text to fill.
    QTest::keyClick(FEdit, Qt::Key_Tab);
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("___/__/__"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("       "));
    // A two-digit year: the typed digits keep their order and the year gains its leading zero.
    FEdit->setFocus();
    FEdit->setCursorPosition(0);
    QTest::keyClicks(FEdit, "95");
    QTest::keyClick(FEdit, Qt::Key_Right);
    QTest::keyClicks(FEdit, "1231");
    EXPECT_EQ(FEdit->Text(), QStringLiteral(" 951231"));
    QTest::keyClick(FEdit, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FNext);
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("095/12/31"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("0951231"));
}

TEST(MaskEditFill, RequiredPositionsTheFillCannotTakeAreStillChecked)
{
    TEntryForm form;
    auto *edit = form.Add<THMaskEdit>();
    edit->SetEditMask(QStringLiteral("L00;0;_"));   // a letter, then two digits
    edit->SetAddChar('0');
    auto *next = form.Add<THEdit>();
    TTestDialogs dialogs;
    form.Show();
    edit->setFocus();
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, "7");
    // The zero goes into the second position; the letter position does not take it and stays empty.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->EditText(), QStringLiteral("_07"));
    EXPECT_EQ(TEntryForm::Focus(), edit);
    EXPECT_NE(TEntryForm::Focus(), next);
}

TEST_F(MaskForm, OnValidIsAskedBeforeTheMask)
{
    FEdit->OnValid = [](QObject *, bool &canLeave) { canLeave = false; };
    QTest::keyClicks(FEdit, "1");
    QTest::keyClick(FEdit, Qt::Key_Return);
    EXPECT_EQ(TEntryForm::Focus(), FEdit);
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
}

TEST_F(MaskForm, ProgramTextWithAShortYearIsShownRightAligned)
{
    FEdit->SetText(QStringLiteral("991231"));
    EXPECT_EQ(FEdit->EditText(), QStringLiteral("_99/12/31"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral(" 991231"));
    EXPECT_FALSE(FEdit->Modified());
}

TEST(MaskEdit, LengthsCountBig5Bytes)
{
    THMaskEdit e;
    e.SetEditMask(QStringLiteral("!999年99月;0;_"));
    EXPECT_EQ(e.MaxLength(), 9);   // "___年__月": 年 and 月 count two bytes each
    e.setCursorPosition(5);        // on the second month digit, five characters but six bytes in
    int start = 0, end = 0;
    e.GetSelection(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 7);
}

TEST(MaskEdit, ChangingTheMaskKeepsTheText)
{
    THMaskEdit e;
    e.SetText(QStringLiteral("1131231"));
    EXPECT_EQ(e.Text(), QStringLiteral("1131231"));
    e.SetEditMask(kDateMask);
    EXPECT_EQ(e.EditText(), QStringLiteral("113/12/31"));
    e.SetEditMask(QString());
    EXPECT_EQ(e.Text(), QStringLiteral("1131231"));
}

} // namespace
