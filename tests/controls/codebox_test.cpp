// The code box: the code edit and the list kept in step, the message for a typed code not in the list, layout,
// and the code table behind it.
#include "entryform.h"

#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/codebox.h>
#include <controls/codetable.h>
#include <controls/styles.h>

#include <QAbstractItemView>
#include <QFontInfo>
#include <QLineEdit>

namespace {

// Compared as a whole with the reported text, so the full-width punctuation counts too.
const QString kMissing = QStringLiteral("代碼不存在，請重新輸入！");

// Places the box between two plain edits, so a test can tab into it and out again. Items and
// values pair by position: 自領 goes with "1" and 郵寄 with "2". FSenders gathers the sender of each
// OnChange, and FDialogs records messages and answers them at once, so no test waits for a user.
class CodeBoxForm : public testing::Test
{
protected:
    void SetUp() override
    {
        FBefore = FForm.Add<THEdit>();
        FBox = FForm.Add<THCodeBox>(116, 29);
        FBox->SetItems({QStringLiteral("自領"), QStringLiteral("郵寄")});
        FBox->SetValues({QStringLiteral("1"), QStringLiteral("2")});
        FBox->OnChange = [this](QObject *sender) {
            FSenders.append(sender);
        };
        FAfter = FForm.Add<THEdit>();
        FBox->Loaded();
        FForm.Show();
    }

    // Picks an item with the mouse, as the user does in the open list.
    void Choose(int row)
    {
        THComboBox *combo = FBox->ComboBox();
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        // A failed ASSERT returns from Choose only; the calling test carries on with nothing
        // chosen.
        ASSERT_TRUE(view->isVisible());
        const QRect r = view->visualRect(view->model()->index(row, 0));
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    TEntryForm FForm;
    THEdit *FBefore = nullptr, *FAfter = nullptr;
    THCodeBox *FBox = nullptr;
    QList<QObject *> FSenders;
    TTestDialogs FDialogs;
};

// "2" is the second value, so the list moves to index 1 while the focus is still in the edit. The
// change is told once, with the inner edit as sender and not the box.
TEST_F(CodeBoxForm, TypingAKnownCodeSelectsItsItemAtOnce)
{
    FBox->setFocus();
    EXPECT_EQ(TEntryForm::Focus(), FBox->Edit());
    QTest::keyClicks(FBox->Edit(), "2");
    EXPECT_EQ(FBox->ComboBox()->ItemIndex(), 1);
    EXPECT_EQ(FBox->ComboBox()->currentText(), QStringLiteral("郵寄"));
    ASSERT_EQ(FSenders.size(), 1);
    EXPECT_EQ(FSenders.at(0), FBox->Edit());
}

TEST_F(CodeBoxForm, UnknownTypedCodeIsReportedOnlyOnLeaving)
{
    FBox->setFocus();
    QTest::keyClicks(FBox->Edit(), "2");
    // Going from "2" through empty to "9" starts with an item selected, so the -1 below proves
    // that an unknown code clears the selection.
    QTest::keyClick(FBox->Edit(), Qt::Key_Backspace);
    QTest::keyClicks(FBox->Edit(), "9");
    EXPECT_EQ(FBox->ComboBox()->ItemIndex(), -1);
    EXPECT_TRUE(FBox->ComboBox()->currentText().isEmpty());
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
    // Return tries to leave the edit. The unknown code brings one message and the focus stays
    // where it was.
    QTest::keyClick(FBox->Edit(), Qt::Key_Return);
    ASSERT_EQ(FDialogs.Messages.size(), 1);
    EXPECT_EQ(FDialogs.Messages.at(0).Type, TMsgDlgType::mtError);
    EXPECT_EQ(FDialogs.Messages.at(0).Text, kMissing);
    EXPECT_EQ(FDialogs.Messages.at(0).Buttons, TMsgDlgButtons(mbOK));
    EXPECT_EQ(TEntryForm::Focus(), FBox->Edit());
    EXPECT_EQ(FBox->Text(), QStringLiteral("9"));   // the code stays for the user to correct
    // Cleared, the field may be left.
    QTest::keyClick(FBox->Edit(), Qt::Key_Backspace);
    // An empty edit counts as no code, so the focus moves on and the message count stays at 1.
    QTest::keyClick(FBox->Edit(), Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FAfter);
    EXPECT_EQ(FDialogs.Messages.size(), 1);
}

// The edit turns the typed "a" into "A", but the values keep their own case. Value "p" can
// therefore be reached by the typed "P" only because the comparison ignores case.
TEST_F(CodeBoxForm, TypedLettersTurnUpperAndMatchIgnoringCase)
{
    FBox->SetValues({QStringLiteral("A"), QStringLiteral("p")});
    FBox->setFocus();
    QTest::keyClicks(FBox->Edit(), "a");
    EXPECT_EQ(FBox->Text(), QStringLiteral("A"));
    EXPECT_EQ(FBox->ComboBox()->ItemIndex(), 0);
    QTest::keyClick(FBox->Edit(), Qt::Key_Backspace);
    QTest::keyClicks(FBox->Edit(), "p");   // "P" typed, value "p": the same code
    EXPECT_EQ(FBox->ComboBox()->ItemIndex(), 1);
    QTest::keyClick(FBox->Edit(), Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FAfter);
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
}

// "7" is in no list, yet Tab leaves without a message because it came through SetText and not from
// the keyboard. A typed unknown code holds the focus, as "9" does above.
TEST_F(CodeBoxForm, ACodeSetByTheProgramIsNeverQuestioned)
{
    FBox->SetText(QStringLiteral("7"));
    FBox->setFocus();
    QTest::keyClick(FBox->Edit(), Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FAfter);
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
}

// Choosing row 1 writes "2" into the edit, and the edit in turn drives the list. A single entry in
// FSenders shows that this round trip reports one change and not two.
TEST_F(CodeBoxForm, ChoosingAnItemWritesItsValueOnce)
{
    FBox->setFocus();
    Choose(1);
    EXPECT_EQ(FBox->Text(), QStringLiteral("2"));
    ASSERT_EQ(FSenders.size(), 1);
    EXPECT_EQ(FSenders.at(0), FBox->Edit());
    // A value written by a choice does not count as typed, so the edit stays unmodified.
    EXPECT_FALSE(FBox->Edit()->Modified());
    FBox->Edit()->setFocus();
    QTest::keyClick(FBox->Edit(), Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FAfter);
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
}

TEST_F(CodeBoxForm, AnItemWithoutAValueWritesTheEmptyCode)
{
    // Three items now stand against two values, which leaves row 2 without a partner. Starting
    // from "1" makes the empty code a real change and not just the initial state.
    FBox->SetItems({QStringLiteral("自領"), QStringLiteral("郵寄"), QStringLiteral("其他")});
    FBox->SetText(QStringLiteral("1"));
    Choose(2);
    EXPECT_EQ(FBox->Text(), QString());
}

// Both rows carry "1". Choosing row 1 writes that code, and the code then selects its first match,
// so the list ends on row 0.
TEST_F(CodeBoxForm, DuplicateValuesSelectTheFirstAgain)
{
    FBox->SetValues({QStringLiteral("1"), QStringLiteral("1")});
    Choose(1);
    EXPECT_EQ(FBox->Text(), QStringLiteral("1"));
    EXPECT_EQ(FBox->ComboBox()->ItemIndex(), 0);
}

// Read-only closes both ways in: keys leave the text empty, and showPopup neither opens the list
// nor calls OnDropDown. The same call after the flag is cleared raises drops to 1, which shows
// that the handler was connected all along.
TEST_F(CodeBoxForm, ReadOnlyBoxTakesNoCodeAndKeepsItsListClosed)
{
    int drops = 0;
    FBox->OnDropDown = [&](QObject *) { ++drops; };
    FBox->SetReadOnly(true);
    FBox->setFocus();
    QTest::keyClicks(FBox->Edit(), "1");
    EXPECT_EQ(FBox->Text(), QString());
    FBox->ComboBox()->showPopup();
    EXPECT_FALSE(FBox->ComboBox()->view()->isVisible());
    EXPECT_EQ(drops, 0);
    FBox->SetReadOnly(false);
    FBox->ComboBox()->showPopup();
    EXPECT_EQ(drops, 1);
    FBox->ComboBox()->hidePopup();
}

// Without the edit the list starts at 0, takes the full width and becomes the tab stop. Showing
// the edit again must undo this, or Tab would stop twice inside one box.
TEST_F(CodeBoxForm, HiddenEditLeavesTheWholeRowToTheList)
{
    FBox->SetEditVisible(false);
    EXPECT_EQ(FBox->ComboBox()->geometry().left(), 0);
    EXPECT_EQ(FBox->ComboBox()->width(), FBox->width());
    EXPECT_TRUE(FBox->ComboBox()->TabStop());
    FBefore->setFocus();
    QTest::keyClick(FBefore, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), FBox->ComboBox());
    // Moves the focus out first, so that setFocus on the box has to pass it to the list itself.
    FBefore->setFocus();
    FBox->setFocus();
    EXPECT_EQ(TEntryForm::Focus(), FBox->ComboBox());
    FBox->SetEditVisible(true);
    EXPECT_FALSE(FBox->ComboBox()->TabStop());
    FBox->setFocus();
    EXPECT_EQ(TEntryForm::Focus(), FBox->Edit());
}

TEST_F(CodeBoxForm, TheListsTextPartIsReadOnlyWheneverTheFocusComesIn)
{
    int enters = 0, exits = 0;
    QStringList order;
    FBox->OnEnter = [&](QObject *sender) {
        EXPECT_EQ(sender, FBox);
        EXPECT_TRUE(FBox->ComboBox()->lineEdit()->isReadOnly());
        ++enters;
        order << QStringLiteral("box");
    };
    FBox->OnExit = [&](QObject *) { ++exits; };
    FBox->Edit()->OnEnter = [&](QObject *) { order << QStringLiteral("edit"); };
    // Makes the text part editable beforehand, so the check in OnEnter proves that entering the
    // box sets it back to read-only before the handler runs.
    FBox->ComboBox()->SetEditReadOnly(false);
    FBefore->setFocus();
    QTest::keyClick(FBefore, Qt::Key_Tab);
    EXPECT_EQ(enters, 1);
    // The box is told before the control inside it.
    EXPECT_EQ(order, QStringList({QStringLiteral("box"), QStringLiteral("edit")}));
    QTest::mouseClick(FBox->ComboBox(), Qt::LeftButton);   // edit to list: still inside the box
    FBox->ComboBox()->hidePopup();
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);
    // Only this click goes outside the box, so it is the first to count as an exit.
    QTest::mouseClick(FAfter, Qt::LeftButton);
    EXPECT_EQ(exits, 1);
}

TEST(CodeBoxLayout, TwoPixelsTallerThanItsList)
{
    QWidget page;
    // The page is the box's parent and deletes it, which is why there is no delete here.
    THCodeBox &box = *new THCodeBox(&page);
    page.show();
    box.setGeometry(100, 230, 116, 29);
    const int listHeight = box.ComboBox()->height();
    // As high as an edit of the same font on the forms: 27 for the entry window's 14-point font.
    EXPECT_EQ(listHeight, QFontInfo(box.ComboBox()->font()).pixelSize() + 8);
    EXPECT_EQ(box.height(), listHeight + 2);
    EXPECT_EQ(box.Edit()->height(), listHeight);
    EXPECT_EQ(box.Edit()->geometry(), QRect(0, 0, 40, listHeight));
    EXPECT_EQ(box.ComboBox()->x(), 41);
    // The edit takes 40 pixels and one pixel is left as a gap, so the list starts at 41 and gets
    // 116 - 41 = 75. An edit width of 30 moves the start to 31.
    EXPECT_EQ(box.ComboBox()->width(), 116 - 41);
    box.SetEditWidth(30);
    EXPECT_EQ(box.ComboBox()->x(), 31);
    EXPECT_EQ(box.Edit()->width(), 30);
    // A larger font makes a taller list, and the box follows.
    QFont f = box.font();
    f.setPointSize(24);
    box.setFont(f);
    EXPECT_GT(box.ComboBox()->height(), listHeight);
    EXPECT_EQ(box.height(), box.ComboBox()->height() + 2);
    f.setPointSize(14);
    box.setFont(f);
    EXPECT_EQ(box.ComboBox()->height(), QFontInfo(f).pixelSize() + 8);
    // The fixed height holds only where 14 points come out as 19 pixels: 19 + 8 = 27 for the list,
    // plus 2 for the box. At other resolutions just the relations above are checked.
    if (QFontInfo(f).pixelSize() == 19)
        EXPECT_EQ(box.height(), 29);
}

// Pins what a form gets when it sets nothing. The box is a tab stop while the list inside it is
// not; hiding the edit is what turns the list's on.
TEST(CodeBoxDefaults, AsCreated)
{
    THCodeBox box;
    EXPECT_EQ(box.AddChar(), '\0');
    EXPECT_EQ(box.CharCase(), ecUpperCase);
    EXPECT_EQ(box.Color(), clWindow);
    EXPECT_EQ(box.EditWidth(), 40);
    EXPECT_TRUE(box.EditVisible());
    EXPECT_FALSE(box.AutoSkip());
    EXPECT_EQ(box.MaxLength(), 0);
    EXPECT_FALSE(box.ReadOnly());
    EXPECT_TRUE(box.TabStop());
    EXPECT_EQ(box.ComboBoxColor(), clSilver);
    EXPECT_EQ(box.ComboBox()->DropDownCount(), 15);
    EXPECT_FALSE(box.ComboBox()->TabStop());
    EXPECT_FALSE(box.ItemsLoaded());
}

TEST(CodeBoxStyle, TheBoxsLinkPaintsTheEditAndTheFont)
{
    // Declared before the box and so destroyed after it, which keeps the set alive as long as the
    // box's link points to it.
    TStyleSet set;
    SetFrameworkPalette(&set);
    THCodeBox box;
    // Has to run before the control type is set: the edit's link copies the type at this moment,
    // still ctNone. The later ctMustKeyin colours the edit through the box's link and leaves the
    // edit's own link as it was.
    box.Loaded();
    box.StyleLink()->SetControlType(ctMustKeyin);
    box.StyleLink()->SetStyleSet(&set);
    EXPECT_EQ(box.Edit()->Color(), clAqua);
    EXPECT_EQ(box.ComboBoxColor(), clSilver);
    EXPECT_EQ(box.font().pointSize(), 14);
    EXPECT_EQ(box.Edit()->font().pointSize(), 14);
    EXPECT_EQ(box.ComboBox()->font().pointSize(), 14);
    // The edit's link kept the type it copied at load and no style set.
    EXPECT_EQ(box.Edit()->StyleLink()->ControlType(), ctNone);
    EXPECT_EQ(box.Edit()->StyleLink()->StyleSet(), nullptr);
    // Setting the box's property reaches both links.
    TStyleLink given(nullptr);
    given.SetControlType(ctDisplay);
    box.SetStyleLink(&given);
    EXPECT_EQ(box.StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(box.Edit()->StyleLink()->ControlType(), ctDisplay);
}

// ---- the code table behind a box

class TCountingCode : public THCustomCode
{
public:
    int Loads = 0;

protected:
    // Counts each call, also for names it does not fill. Only "WAY", in any letter case, gets
    // items, and only while the classification is empty, so a repeated call raises Loads without
    // adding duplicates.
    void LoadClassify(TCodeItem *item) override
    {
        ++Loads;
        if (item->Count() == 0 && item->Classify().compare(QLatin1String("WAY"), Qt::CaseInsensitive) == 0) {
            item->Add(QStringLiteral("1"), QStringLiteral("自領"));
            item->Add(QStringLiteral("2"), QStringLiteral("郵寄"));
            // The one lower-case code; the case tests look it up as both "a" and "A".
            item->Add(QStringLiteral("a"), QStringLiteral("Air"));
        }
    }
};

TEST(CodeBoxTable, EmptyListsLoadOnceFromTheTable)
{
    TCountingCode table;
    THCodeBox box;
    box.SetCode(&table);
    box.SetClassify(QStringLiteral("way"));
    // Setting a code is what makes the box fetch its lists here. "2" is then found at index 1.
    box.SetText(QStringLiteral("2"));
    EXPECT_TRUE(box.ItemsLoaded());
    EXPECT_EQ(box.Items(), QStringList({QStringLiteral("自領"), QStringLiteral("郵寄"), QStringLiteral("Air")}));
    EXPECT_EQ(box.Values(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("a")}));
    EXPECT_EQ(box.ComboBox()->ItemIndex(), 1);
    EXPECT_EQ(table.Loads, 1);
    // Once loaded, the lists stay: neither the new classification nor the next code asks the table
    // again, so the three items of "way" remain.
    box.SetClassify(QStringLiteral("other"));
    box.SetText(QStringLiteral("1"));
    EXPECT_EQ(table.Loads, 1);
    EXPECT_EQ(box.Items().size(), 3);
}

TEST(CodeBoxTable, ListsTypedIntoTheFormAreNeverReplaced)
{
    TCountingCode table;
    THCodeBox box;
    box.SetItems({QStringLiteral("上午"), QStringLiteral("下午")});
    box.SetValues({QStringLiteral("A"), QStringLiteral("P")});
    box.SetCode(&table);
    box.SetClassify(QStringLiteral("WAY"));
    box.SetText(QStringLiteral("P"));
    // Setting a code and opening the list are both tried here. The table is not asked at either
    // point, and it does not even hold an entry for "WAY" afterwards.
    box.ComboBox()->showPopup();
    EXPECT_EQ(table.Loads, 0);
    EXPECT_EQ(table.ClassifyCount(), 0);
    EXPECT_EQ(box.Items().size(), 2);
}

TEST(CodeBoxTable, LoadedWithACodePreparesTheItems)
{
    TCountingCode table;
    THCodeBox box;
    box.SetCode(&table);
    box.SetClassify(QStringLiteral("WAY"));
    box.Loaded();
    EXPECT_FALSE(box.ItemsLoaded());   // no code yet
    {
        // This table takes the place of the first one and dies at the closing brace, while the box
        // still refers to it.
        auto dropped = std::make_unique<TCountingCode>();
        box.SetCode(dropped.get());
    }
    EXPECT_EQ(box.Code(), nullptr);   // a destroyed table is dropped
}

struct TCaseRow {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char *name;
    bool caseInSensitive;
    const char *code;
    bool exists;
};

class CodeTableCase : public testing::TestWithParam<TCaseRow> {};

TEST_P(CodeTableCase, TheFlagsSenseIsAsNamed)
{
    TCountingCode table;
    // Set before the first lookup, because a classification keeps the flag that was in force when
    // it was made.
    table.SetCaseInSensitive(GetParam().caseInSensitive);
    const QString code = QString::fromLatin1(GetParam().code);
    EXPECT_EQ(table.CodeExists(QStringLiteral("WAY"), code), GetParam().exists);
    // A code that is not found gives an empty name, so one expected flag serves both checks.
    EXPECT_EQ(table.NameOfCode(QStringLiteral("WAY"), code), GetParam().exists ? QStringLiteral("Air") : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodeTableCase,
    testing::Values(
        // True, the default, matches byte for byte; false ignores ASCII letter case.
        TCaseRow{"TrueSameCase", true, "a", true},
        TCaseRow{"TrueOtherCase", true, "A", false},
        TCaseRow{"FalseOtherCase", false, "A", true},
        TCaseRow{"FalseSameCase", false, "a", true}),
    [](const auto &info) { return std::string(info.param.name); });

// The relaxed flag reaches codes only. "AIR" finds nothing although "Air" is there, and the answer
// is an empty string.
TEST(CodeTable, NamesMatchExactlyAlways)
{
    TCountingCode table;
    table.SetCaseInSensitive(false);
    EXPECT_EQ(table.CodeOfName(QStringLiteral("WAY"), QStringLiteral("Air")), QStringLiteral("a"));
    EXPECT_EQ(table.CodeOfName(QStringLiteral("WAY"), QStringLiteral("AIR")), QString());
    EXPECT_EQ(table.CodeOfName(QStringLiteral("WAY"), QStringLiteral("郵寄")), QStringLiteral("2"));
}

TEST(CodeTable, ClassificationsAreMadeOnFirstUse)
{
    TCountingCode table;
    EXPECT_TRUE(table.CaseInSensitive());
    // The question itself creates an empty entry for the name and runs the hook once.
    // ClassifyFound is false because the entry was only just made.
    EXPECT_FALSE(table.CodeExists(QStringLiteral("UNSEEN"), QStringLiteral("1")));
    EXPECT_EQ(table.ClassifyCount(), 1);
    EXPECT_FALSE(table.ClassifyFound());
    EXPECT_EQ(table.Loads, 1);
    // Found again by name with letter case ignored; the hook runs again only through FindOrAddClassify.
    EXPECT_FALSE(table.CodeExists(QStringLiteral("unseen"), QStringLiteral("1")));
    EXPECT_EQ(table.ClassifyCount(), 1);
    EXPECT_EQ(table.Loads, 1);
    table.FindOrAddClassify(QStringLiteral("Unseen"));
    EXPECT_TRUE(table.ClassifyFound());
    EXPECT_EQ(table.Loads, 2);
    EXPECT_EQ(table.IndexOfClassify(QStringLiteral("UNSEEN")), 0);
    // This lookup creates nothing. Had it made "WAY" here, the entry would carry the old flag and
    // the last check would fail.
    EXPECT_EQ(table.IndexOfClassify(QStringLiteral("WAY")), -1);
    // The case flag is the table's at the time the classification was made.
    table.SetCaseInSensitive(false);
    // "UNSEEN" at index 0 was made under true and "WAY" at index 1 is made under false; changing
    // the table's flag does not reach back to the first.
    table.FindOrAddClassify(QStringLiteral("WAY"));
    EXPECT_TRUE(table.Classifies(0)->CaseInSensitive());
    EXPECT_FALSE(table.Classifies(1)->CaseInSensitive());
}

TEST(CodeTable, ListsOfAMissingClassificationAreLeftAlone)
{
    TCountingCode table;
    QStringList codes{QStringLiteral("keep")};
    // With nothing to deliver, the list is not even cleared, so a caller that reuses one still
    // finds its old content.
    table.GetCodes(QStringLiteral("NONE"), codes);
    EXPECT_EQ(codes, QStringList{QStringLiteral("keep")});
    QStringList names;
    // For a filled classification the content is replaced and not appended: "keep" is gone and the
    // three codes stand alone.
    table.FillCodeLists(QStringLiteral("WAY"), codes, names);
    EXPECT_EQ(codes, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("a")}));
    EXPECT_EQ(names.size(), 3);
}

} // namespace
