// The entry edit: byte limits, auto-skip, filling on the left and refusing to be left.
#include "entryform.h"

#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/edits.h>
#include <controls/maskedits.h>
#include <frame/exceptions.h>
#include <gui/helpers.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QGuiApplication>

namespace {

// Three edits in a row; the middle one is the one under test.
class EditForm : public testing::Test
{
protected:
    // The edits are added in tab order, so FLast is where Tab or an auto-skip from FEdit leads and
    // FFirst is where Shift+Tab leads. The focus is set after Show because an edit gets the
    // keyboard focus once its window is active.
    void SetUp() override
    {
        FFirst = FForm.Add<THEdit>();
        FEdit = FForm.Add<THEdit>();
        FLast = FForm.Add<THEdit>();
        FForm.Show();
        FEdit->setFocus();
    }

    // The form owns the window and the window, as parent, owns the edits, so the raw pointers
    // below stay valid as long as this member lives.
    TEntryForm FForm;
    THEdit *FFirst = nullptr, *FEdit = nullptr, *FLast = nullptr;
};

// ---- MaxLength in Big5 bytes

TEST_F(EditForm, TypingStopsAtTheByteLimit)
{
    // Latin letters take one byte each, so "d" would be the fourth byte and is dropped.
    FEdit->SetMaxLength(3);
    QTest::keyClicks(FEdit, "abcd");
    EXPECT_EQ(FEdit->Text(), QStringLiteral("abc"));
}

TEST_F(EditForm, CommittedChineseCountsTwoBytesAndNeverSplits)
{
    struct TRow {
        int max;
        QString before;
        QString commit;
        QString after;
    };
    const TRow rows[] = {
        {5, "", "中文字", "中文"},     // the third character would end at byte 6
        {4, "a", "中文", "a中"},       // 1 + 2 fits, 1 + 4 does not
        {3, "ab", "中", "ab"},         // a double-byte character at the last byte stays out
        {4, "ab", "中", "ab中"},       // ... and goes in when both bytes fit
        {0, "", "中文字", "中文字"},   // 0 is no limit
    };
    for (const TRow &r : rows) {
        // Limit and text are set anew for each row, so no row depends on what the one before it
        // left behind.
        FEdit->SetMaxLength(r.max);
        FEdit->SetText(r.before);
        // A commit goes in at the caret, so the caret must stand behind the old text: row two
        // expects "a中", not "中a".
        FEdit->end(false);
        TEntryForm::Commit(FEdit, r.commit);
        EXPECT_EQ(FEdit->Text(), r.after) << r.max << " " << r.before.toStdString();
    }
}

TEST_F(EditForm, PastingKeepsWhatFits)
{
    // The clipboard text takes 1 + 1 + 2 + 2 = 6 bytes. With a limit of 5 the paste stops after
    // "12中" at 4 bytes, and the fifth stays unused because 文 needs two.
    FEdit->SetMaxLength(5);
    QGuiApplication::clipboard()->setText(QStringLiteral("12中文"));
    QTest::keyClick(FEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FEdit->Text(), QStringLiteral("12中"));
    // The field is emptied between the two shortcuts. Otherwise the text left by Ctrl+V would
    // satisfy the second check even if Shift+Insert did nothing.
    FEdit->SetText(QString());
    QTest::keyClick(FEdit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(FEdit->Text(), QStringLiteral("12中"));
}

TEST_F(EditForm, TheContextMenusPasteKeepsTheLimitToo)
{
    FEdit->SetMaxLength(3);
    QGuiApplication::clipboard()->setText(QStringLiteral("12345"));
    // The menu event is sent straight to the edit, and the test goes on while the menu is open, so
    // it can be fetched as the active popup.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4), FEdit->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(FEdit, &menuEvent);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *paste = nullptr;
    // The action is found by its start, because Qt may append the shortcut to the text. The label
    // goes through QLineEdit's own translation, so the search also works with a translated menu.
    for (QAction *a : menu->actions())
        if (a->text().startsWith(QLineEdit::tr("&Paste")))
            paste = a;
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->isEnabled());
    // Triggering the action runs the menu's own paste path rather than the shortcut's; three of
    // the five digits fit.
    paste->trigger();
    menu->close();
    EXPECT_EQ(FEdit->Text(), QStringLiteral("123"));
}

TEST_F(EditForm, SelectedTextIsReplacedWithinTheLimit)
{
    // The text already fills all 4 bytes. The selected character gives back 2 before the new one
    // is counted: 4 - 2 + 2 = 4, so it fits. Without that credit the commit would be refused.
    FEdit->SetMaxLength(4);
    FEdit->SetText(QStringLiteral("中文"));
    FEdit->setSelection(1, 1);   // 文
    TEntryForm::Commit(FEdit, QStringLiteral("字"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("中字"));
}

TEST_F(EditForm, AProgramTextMayBeLongerButTypingCannotGrowIt)
{
    // The limit governs input, not SetText: six bytes stay in a field limited to three. "g" is
    // refused without trimming the rest, and Backspace still works although the five remaining
    // bytes are over the limit too.
    FEdit->SetMaxLength(3);
    FEdit->SetText(QStringLiteral("abcdef"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("abcdef"));
    FEdit->end(false);
    QTest::keyClicks(FEdit, "g");
    EXPECT_EQ(FEdit->Text(), QStringLiteral("abcdef"));
    QTest::keyClick(FEdit, Qt::Key_Backspace);
    EXPECT_EQ(FEdit->Text(), QStringLiteral("abcde"));
}

TEST_F(EditForm, CharactersOutsideCodePage950AreNotInserted)
{
    // A character without a Big5 code is dropped by itself, and its neighbours in the same commit
    // still go in. No MaxLength is set here, so the limit plays no part.
    TEntryForm::Commit(FEdit, QStringLiteral("中한文"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("中文"));
    // The emoji is a surrogate pair, two QChars in the string. Both halves must go, or a broken
    // half would remain between "a" and "b".
    QGuiApplication::clipboard()->setText(QStringLiteral("a😀b"));
    QTest::keyClick(FEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FEdit->Text(), QStringLiteral("中文ab"));
}

TEST_F(EditForm, UpperCaseTurnsTypedLettersOnly)
{
    // Upper case has to hold on both input paths, single keys and committed text. Digits and
    // Chinese characters pass through unchanged.
    FEdit->SetCharCase(ecUpperCase);
    QTest::keyClicks(FEdit, "ab1");
    TEntryForm::Commit(FEdit, QStringLiteral("c中"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("AB1C中"));
}

// ---- auto-skip

struct TSkipRow {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits or underscores.
    const char *name;
    bool autoSkip;
    int max;
    const char *start;   // text before typing
    int selStart, selLength;   // selLength -1: caret at selStart
    const char *typed;
    int movesAfter;      // number of typed characters after which the focus moved; 0: never
};

// EditForm is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second test base.
class EditSkip : public EditForm, public testing::WithParamInterface<TSkipRow> {};

TEST_P(EditSkip, MovesOnlyWhenTheRulesSay)
{
    const TSkipRow &row = GetParam();
    FEdit->SetAutoSkip(row.autoSkip);
    FEdit->SetMaxLength(row.max);
    FEdit->SetText(QString::fromLatin1(row.start));
    if (row.selLength < 0)
        FEdit->setCursorPosition(row.selStart);
    else
        FEdit->setSelection(row.selStart, row.selLength);
    int movedAfter = 0;
    const QByteArray typed(row.typed);
    // Keys go in one at a time so the test can tell which of them moved the focus. For "abc" with
    // a limit of 3 the move is seen at i = 2 and recorded as 3.
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClicks(FEdit, QString(QChar::fromLatin1(typed.at(i))));
        if (TEntryForm::Focus() != FEdit) {
            // The loop must stop here: later keys would still be sent to FEdit, although the focus
            // has left it.
            movedAfter = i + 1;
            break;
        }
    }
    EXPECT_EQ(movedAfter, row.movesAfter);
    // For rows with 0 the check above already proves that the focus stayed, so the target matters
    // just for rows that move.
    if (row.movesAfter)
        EXPECT_EQ(TEntryForm::Focus(), FLast);
}

// OneOfOne shows which rule wins: its key fills the field but is also the first into an empty one,
// so the focus stays. FillsFromTheMiddle starts with one byte, so "b" makes two and "c" makes
// three, and the move comes after the second key.
INSTANTIATE_TEST_SUITE_P(
    Table, EditSkip,
    testing::Values(
        // The first key into an empty field never arms the skip; the third of three fills it and moves.
        TSkipRow{"ThreeOfThree", true, 3, "", 0, -1, "abc", 3},
        TSkipRow{"OneOfOne", true, 1, "", 0, -1, "a", 0},
        // The whole full text selected: the selection already ends at MaxLength.
        TSkipRow{"WholeFullTextSelected", true, 3, "abc", 0, 3, "x", 0},
        // A key typed at the end of a full field: the caret already stands at MaxLength.
        TSkipRow{"AtTheEndOfAFullField", true, 3, "abc", 3, -1, "x", 0},
        TSkipRow{"FillsFromTheMiddle", true, 3, "a", 1, -1, "bc", 2},
        TSkipRow{"NoLimitNoSkip", true, 0, "ab", 2, -1, "cdefg", 0},
        TSkipRow{"SwitchedOff", false, 3, "", 0, -1, "abc", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditForm, DoubleByteCharacterFillingTheFieldSkips)
{
    // The skip counts bytes too: 中 holds two of the four and 文 fills the rest, though the field
    // has just two characters. The field starts non-empty because a first entry into an empty
    // field does not arm the skip.
    FEdit->SetAutoSkip(true);
    FEdit->SetMaxLength(4);
    FEdit->SetText(QStringLiteral("中"));
    FEdit->end(false);
    TEntryForm::Commit(FEdit, QStringLiteral("文"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("中文"));
    EXPECT_EQ(TEntryForm::Focus(), FLast);
}

TEST_F(EditForm, CommittedCharactersPassTheKeyPressFilter)
{
    // The handler gets committed text one character at a time and discards a character by setting
    // it to a null QChar. Thus 中 is lost while the digits around it stay.
    FEdit->OnKeyPress = [](QObject *, QChar &k) {
        if (!k.isDigit())
            k = QChar();
    };
    TEntryForm::Commit(FEdit, QStringLiteral("1中2"));
    EXPECT_EQ(FEdit->Text(), QStringLiteral("12"));
}

TEST(MaskEditSkip, WithoutAMaskTheLastPositionIsNotTheEnd)
{
    TEntryForm form;
    auto *edit = form.Add<THMaskEdit>();
    auto *next = form.Add<THEdit>();
    // Same settings as the ThreeOfThree row for THEdit, but the outcome differs: here the third
    // character fills the field and the focus stays.
    edit->SetAutoSkip(true);
    edit->SetMaxLength(3);
    form.Show();
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(TEntryForm::Focus(), edit);
    // Now the caret stands at the end of the full field: the next key moves on and changes nothing.
    QTest::keyClicks(edit, "d");
    EXPECT_EQ(TEntryForm::Focus(), next);
    EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
}

TEST(MaskEditSkip, WithAMaskTypingTheLastPositionMovesOn)
{
    TEntryForm form;
    auto *edit = form.Add<THMaskEdit>();
    auto *next = form.Add<THEdit>();
    edit->SetAutoSkip(true);
    // No MaxLength is set in this test; the mask determines it, and the selection check below
    // reads it back.
    edit->SetEditMask(QStringLiteral("!999/99/00;0;_"));
    form.Show();
    edit->setFocus();
    // The caret is put at the first position so that the seven digits fill the mask from its
    // start.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, "11312");
    EXPECT_EQ(TEntryForm::Focus(), edit);
    QTest::keyClicks(edit, "3");
    EXPECT_EQ(TEntryForm::Focus(), edit);
    int start = 0, end = 0;
    edit->GetSelection(start, end);
    EXPECT_EQ(end, edit->MaxLength());   // the last position is selected
    QTest::keyClicks(edit, "1");
    EXPECT_EQ(TEntryForm::Focus(), next);
    // Text gives the digits without the slashes: 113/12/31 reads back as 1131231.
    EXPECT_EQ(edit->Text(), QStringLiteral("1131231"));
}

// ---- filling on the left

struct TFillRow {
    const char *name;
    int max;
    // The null character means no filling, as the NoAddChar row shows.
    char addChar;
    // Read as UTF-8 because one row holds Chinese; the skip table gets by with Latin-1.
    const char *text;
    bool readOnly;
    const char *expected;
};

class EditFill : public EditForm, public testing::WithParamInterface<TFillRow> {};

TEST_P(EditFill, LeavingFillsAsTheRulesSay)
{
    const TFillRow &row = GetParam();
    FEdit->SetMaxLength(row.max);
    FEdit->SetAddChar(row.addChar);
    FEdit->SetText(QString::fromUtf8(row.text));
    FEdit->SetReadOnly(row.readOnly);
    // Tab is what sets off the filling, so the text is compared after the focus has moved. No
    // OnValid is set, so the edit lets go.
    QTest::keyClick(FEdit, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FLast);
    EXPECT_EQ(FEdit->Text(), QString::fromUtf8(row.expected));
}

// The fill is the limit minus the text's bytes: 5 - 2 gives three zeros, and 6 - 4 gives two
// blanks before 中文. At zero or below nothing is added or cut, so "1234567" keeps its seven digits.
INSTANTIATE_TEST_SUITE_P(
    Table, EditFill,
    testing::Values(TFillRow{"Zeros", 5, '0', "12", false, "00012"},
                    TFillRow{"AlreadyFull", 5, '0', "12345", false, "12345"},
                    TFillRow{"LongerThanMax", 5, '0', "1234567", false, "1234567"},
                    TFillRow{"EmptyIsNeverFilled", 5, '0', "", false, ""},
                    TFillRow{"ReadOnlyIsNeverFilled", 5, '0', "12", true, "12"},
                    TFillRow{"NoLimitNoFilling", 0, '0', "12", false, "12"},
                    TFillRow{"NoAddChar", 5, '\0', "12", false, "12"},
                    TFillRow{"ChineseCountsTwo", 6, ' ', "中文", false, "  中文"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- refusing to be left

class EditValid : public EditForm
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because it creates the edits. The handlers come after it, so
        // focus changes while the form is shown are not counted.
        EditForm::SetUp();
        FEdit->OnValid = [this](QObject *sender, bool &canLeave) {
            EXPECT_EQ(sender, FEdit);
            // The flag arrives as true, so a handler that leaves it alone allows the leaving;
            // refusing means setting it to false.
            EXPECT_TRUE(canLeave);
            ++FAsked;
            canLeave = FAllow;
        };
        FEdit->OnExit = [this](QObject *) { ++FExits; };
        // Both neighbours share one counter, since the moves go in either direction and a refused
        // move must enter neither.
        FLast->OnEnter = [this](QObject *) { ++FNextEnters; };
        FFirst->OnEnter = [this](QObject *) { ++FNextEnters; };
    }

    // Refusal is the default; a test that wants the edit to let go sets this first.
    bool FAllow = false;
    int FAsked = 0, FExits = 0, FNextEnters = 0;
};

TEST_F(EditValid, RefusalKeepsTheFocusWhateverMovesIt)
{
    // Each move starts from FEdit without refocusing, which works because the move before it was
    // refused. Return, Down and Up count as moves because TabOnEnter is on by default.
    const std::function<void()> moves[] = {
        [&] { QTest::keyClick(FEdit, Qt::Key_Tab); },
        [&] { QTest::keyClick(FEdit, Qt::Key_Backtab, Qt::ShiftModifier); },
        [&] { QTest::keyClick(FEdit, Qt::Key_Return); },
        [&] { QTest::keyClick(FEdit, Qt::Key_Down); },
        [&] { QTest::keyClick(FEdit, Qt::Key_Up); },
        [&] { QTest::mouseClick(FLast, Qt::LeftButton); },
        [&] { QTest::mouseClick(FFirst, Qt::LeftButton); },
    };
    int n = 0;
    for (const auto &move : moves) {
        move();
        ++n;
        EXPECT_EQ(TEntryForm::Focus(), FEdit) << "move " << n;
        // One question per attempt: putting the focus back must not ask again.
        EXPECT_EQ(FAsked, n);
    }
    EXPECT_EQ(FExits, 0);
    EXPECT_EQ(FNextEnters, 0);
    // The field still takes the keys.
    QTest::keyClicks(TEntryForm::Focus(), "x");
    EXPECT_EQ(FEdit->Text(), QStringLiteral("x"));
    EXPECT_TRUE(FLast->Text().isEmpty());
}

TEST_F(EditValid, AllowedLeavingFiresExitOnce)
{
    FAllow = true;
    QTest::mouseClick(FLast, Qt::LeftButton);
    EXPECT_EQ(TEntryForm::Focus(), FLast);
    EXPECT_EQ(FAsked, 1);
    EXPECT_EQ(FExits, 1);
    EXPECT_EQ(FNextEnters, 1);
}

TEST_F(EditValid, FillingStaysWhenTheFocusIsKept)
{
    // FAllow is still false, so the leaving is refused, yet "7" has already been filled to four
    // bytes. A refusal does not undo the filling.
    FEdit->SetMaxLength(4);
    FEdit->SetAddChar('0');
    QTest::keyClicks(FEdit, "7");
    QTest::keyClick(FEdit, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FEdit);
    EXPECT_EQ(FEdit->Text(), QStringLiteral("0007"));
}

TEST_F(EditValid, AnErrorInOnValidReachesTheApplication)
{
    // Collects the messages that would otherwise open as boxes. The exception thrown in the
    // handler must end up here as a message instead of escaping through keyClick, and the edit
    // counts as not left.
    TTestDialogs dialogs;
    FEdit->OnValid = [](QObject *, bool &) { throw Exception(QStringLiteral("檢查失敗")); };
    QTest::keyClick(FEdit, Qt::Key_Tab);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("檢查失敗"));
    EXPECT_EQ(FExits, 0);
}

TEST_F(EditValid, AnotherWindowTakingTheFocusIsNoLeaving)
{
    QWidget other;
    other.show();
    // Losing the focus to another window is not a move between fields, so OnValid and OnExit stay
    // silent, and FEdit has the focus again when the form is reactivated.
    QApplication::setActiveWindow(&other);
    EXPECT_EQ(FAsked, 0);
    EXPECT_EQ(FExits, 0);
    QApplication::setActiveWindow(FForm.Window());
    EXPECT_EQ(TEntryForm::Focus(), FEdit);
}

TEST(EditLoaded, DefaultInputMethodOnlyWhenAsked)
{
    // DefaultImeName is shared by the whole program, so it is put back at the end to keep later
    // tests unaffected.
    const QString saved = DefaultImeName;
    DefaultImeName = QStringLiteral("倉頡");
    THEdit asked, notAsked;
    asked.SetUseDefaultIME(true);
    notAsked.SetImeName(QStringLiteral("form's own"));
    // The default is taken over in Loaded: the edit that asked gets the name and the mode
    // imChinese, the other keeps its own name and imDontCare.
    asked.Loaded();
    notAsked.Loaded();
    EXPECT_EQ(asked.ImeMode(), imChinese);
    EXPECT_EQ(asked.ImeName(), QStringLiteral("倉頡"));
    EXPECT_EQ(notAsked.ImeMode(), imDontCare);
    EXPECT_EQ(notAsked.ImeName(), QStringLiteral("form's own"));
    DefaultImeName = saved;
}

TEST(EditDefaults, AsCreated)
{
    THEdit e;
    EXPECT_FALSE(e.AutoSkip());
    EXPECT_EQ(e.AddChar(), '\0');
    EXPECT_FALSE(e.UseDefaultIME());
    EXPECT_TRUE(e.TabOnEnter());
    EXPECT_FALSE(e.OnValid);
    EXPECT_EQ(e.MaxLength(), 0);
    // With no OnValid handler assigned the answer is yes, so a plain edit can be left.
    EXPECT_TRUE(e.DoValid());
    ASSERT_NE(e.StyleLink(), nullptr);
    EXPECT_EQ(e.StyleLink()->ControlType(), ctNone);
    // The link must also be reachable by its property name, and as the same object, not a copy.
    EXPECT_EQ(GetPropObject(&e, "StyleLink"), e.StyleLink());
}

} // namespace
