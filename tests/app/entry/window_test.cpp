// The entry window driven as a user drives it: keys, mouse clicks, input-method commits for Chinese.
#include <app/entry/entrylayout.h>
#include <app/entry/entrytexts.h>
#include <app/entry/fmbase1.h>
#include <app/record/applyfile.h>
#include <controls/codebox.h>
#include <controls/edits.h>
#include <controls/labels.h>
#include <controls/maskedits.h>
#include <controls/pagecontrol.h>
#include <controls/radiogroups.h>
#include <frame/big5.h>
#include <gui/fonts.h>
#include <navigator/navigator.h>
#include <navigator/speedbutton.h>

#include "entrywindow.h"
#include "recordprint.h"

#include <common/printers.h>
#include <common/testdialogs.h>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Delivers text as an input method does; ASCII goes key by key.
void typeText(QWidget *w, const QString &text)
{
    // A control that hands its focus on names the inner widget as its proxy. Events sent to the
    // outer control would miss the edit that does the work.
    QWidget *target = w->focusProxy() ? w->focusProxy() : w;
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // Pure ASCII goes as key clicks, so that key filters see each character. Text with a single
    // other character goes as one commit, its ASCII part included. An empty text sends nothing.
    if (ascii) {
        QTest::keyClicks(target, text);
        return;
    }
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(target, &e);
}

void click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }

// Works on the window w and the recorded dialogs of EntryWindowTest. The helpers type as a user
// does, look up the focus, and fill the window up to the point where the save check passes.
class EntryWindow : public EntryWindowTest
{
protected:
    // Focuses a field and types into it.
    void enter(QWidget *field, const QString &text)
    {
        field->setFocus();
        typeText(field, text);
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // True for the control itself or anything inside it, since code boxes, radio groups and page
    // controls give the focus to a child. With no focus at all the answer is false.
    bool hasFocus(QWidget *control) const
    {
        QWidget *f = focused();
        return f && (f == control || control->isAncestorOf(f));
    }
    // Every field the save check asks for, filled programmatically.
    void fillRequired()
    {
        // HEdit17 and HCodeBox2 are not set here because the start state already gives them 1 and
        // 2. HEdit10 is left alone too, so the English name and address are not asked for in a
        // window where it is empty.
        w->HEdit2->SetText(QStringLiteral("甲公司"));
        w->HEdit4->SetText(QStringLiteral("台北市"));
        w->HEdit6->SetText("02-1234");
        w->HCodeBox1->SetText("1");
        w->HEdit11->SetText("12345678");
        w->HEdit12->SetText(QStringLiteral("甲公司"));
        w->HEdit13->SetText(QStringLiteral("產品"));
        // Answer 0 is 是, with which the sampling date and time are not required.
        w->HRadioGroup1->SetItemIndex(0);
        w->HRadioGroup2->SetItemIndex(1);
        w->HEdit20->SetText(QStringLiteral("項目"));
        // Puts the name into the grid as an item, since the check wants one in the list and not
        // just text in the edit.
        w->EditToGrid(true);
    }
    QString msg() const { return w->panMsg->Caption(); }
    // What the window system does after a real box closed: the window becomes active again.
    void activateAfterBoxes()
    {
        // Tries up to four times, waiting at most 200 ms each, because activation can take a while
        // to arrive. The result is not reported: the tests check the focus themselves afterwards.
        for (int i = 0; i < 4 && QApplication::activeWindow() != w.get(); ++i) {
            QApplication::setActiveWindow(w.get());
            (void)QTest::qWaitForWindowActive(w.get(), 200);
        }
    }
};

} // namespace

TEST_F(EntryWindow, StartsInTheStartState)
{
    EXPECT_EQ(w->HPageControl1->currentWidget(), w->TabSheet1);
    EXPECT_EQ(w->HPageControl2->currentWidget(), w->TabSheet3);
    EXPECT_EQ(w->HCodeBox2->Text(), "2");
    EXPECT_EQ(w->HEdit17->Text(), "1");
    // The fixed row and the empty entry row; no item is there yet.
    EXPECT_EQ(w->AdvStringGrid1->RowCount(), 2);
    EXPECT_EQ(w->AdvStringGrid1->Cells(0, 0), "0");
    EXPECT_EQ(w->AdvStringGrid1->Cells(1, 0), QStringLiteral("檢驗項目代碼"));
    EXPECT_EQ(w->AdvStringGrid1->Cells(2, 0), QStringLiteral("檢驗項目名稱"));
    EXPECT_EQ(w->panProgID->Caption(), "KDX5172_SCN");
    TApplyRecord fresh;
    // The start values of the window and the defaults of TApplyRecord have to agree. Whoever
    // changes one, such as the 1 in HEdit17, has to change the other as well, or this and the F2
    // test fail.
    EXPECT_EQ(w->ApplyFromWindow(), fresh);
}

TEST_F(EntryWindow, LayoutFollowsTheTables)
{
    // The layout table is the reference: each entry must name a control the window knows and give
    // the place where it really stands, in the coordinates of its own page.
    for (const TEntryControlLayout &c : EntryControls()) {
        QWidget *control = w->Control(c.Name);
        ASSERT_TRUE(control) << c.Name.toStdString();
        EXPECT_EQ(control->geometry(), c.Geometry) << c.Name.toStdString();
    }
    // No field covers another on its page (a code box sizes itself from its list).
    for (const TEntryControlLayout &a : EntryControls())
        for (const TEntryControlLayout &b : EntryControls()) {
            QWidget *wa = w->Control(a.Name);
            QWidget *wb = w->Control(b.Name);
            // Geometry is relative to the parent, so rectangles are comparable just between
            // controls on the same page.
            if (wa != wb && wa->parentWidget() == wb->parentWidget())
                EXPECT_FALSE(wa->geometry().intersects(wb->geometry()))
                    << a.Name.toStdString() << " " << b.Name.toStdString();
        }
    EXPECT_EQ(w->AdvStringGrid1->geometry(), QRect(8, 8, 745, 153));
    EXPECT_EQ(w->AdvStringGrid1->columnWidth(0), 20);
    EXPECT_EQ(w->AdvStringGrid1->columnWidth(1), 135);
    EXPECT_EQ(w->AdvStringGrid1->columnWidth(2), 580);
    // Only Close of the bar's own buttons; the four placed buttons come first, Close takes their size.
    const QList<TSpeedButton *> placed = {w->SpeedButton1, w->SpeedButton2, w->SpeedButton3, w->SpeedButton4};
    for (int i = 0; i < placed.size(); ++i) {
        // The buttons stand edge to edge, each 121 wide: the fourth starts at 3 * 121 = 363, and
        // Close follows at 4 * 121 = 484.
        EXPECT_EQ(placed[i]->geometry(), QRect(121 * i, 0, 121, 25));
        // Without a focus policy a click on a button leaves the focus in the field being typed
        // into. The save check depends on this: the field is left when the check moves the focus,
        // not before.
        EXPECT_EQ(placed[i]->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(w->NAV->Buttons(tbbClose)->geometry(), QRect(484, 0, 121, 25));
    // The bar's own Cancel still exists as an object but has been taken out of the bar.
    EXPECT_EQ(w->NAV->Buttons(tbbCancel)->parentWidget(), nullptr);
    EXPECT_EQ(w->NAV->height(), 26);
    EXPECT_EQ(w->HPageControl2->height(), 308);
    EXPECT_EQ(w->HPageControl1->TabFontColor(), clBlue);
    EXPECT_EQ(w->HPageControl2->TabFontColor(), clBlue);
    EXPECT_EQ(w->Memo1->toolTip(), QStringLiteral("一行最多可輸入78個英數字，若不足使用時，可按下「Enter」鍵換行。"));
    EXPECT_TRUE(w->HEdit2->toolTip().isEmpty());
}

TEST_F(EntryWindow, TabOrderOfTheFirstPage)
{
    w->HEdit8->setFocus();
    QTest::keyClick(w->HEdit8, Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HEdit22));
    // From here the keys go to the focused widget and not to a named control, because the focus
    // may sit on a child inside it.
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HEdit23));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HCodeBox1));
}

TEST_F(EntryWindow, TabOrderOfTheSecondPageEndsInItsSubPages)
{
    w->HPageControl1->setCurrentWidget(w->TabSheet2);
    w->HEdit24->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HEdit17));
    w->HEdit16->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HCodeBox4));
    w->HEdit25->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    // The tabs of the inner page control are a stop of their own between HEdit25 and the first
    // field of the sub-page.
    EXPECT_TRUE(hasFocus(w->HPageControl2));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->AdvStringGrid1)) << focused()->metaObject()->className();
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HEdit19));
    QTest::keyClick(focused(), Qt::Key_Return);   // Enter moves on as Tab does
    EXPECT_TRUE(hasFocus(w->HEdit20));
    w->HPageControl2->setCurrentWidget(w->TabSheet4);
    w->HEdit21->setFocus();
    // One Tab per control: a radio group counts as a single stop, however many buttons it has.
    for (QWidget *next : {static_cast<QWidget *>(w->HRadioGroup1), static_cast<QWidget *>(w->HRadioGroup2),
                          static_cast<QWidget *>(w->HMaskEdit1), static_cast<QWidget *>(w->HCodeBox3)}) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_TRUE(hasFocus(next)) << next->objectName().toStdString() << " " << focused()->metaObject()->className();
    }
    // An answered group is entered at its chosen button.
    w->HRadioGroup2->SetItemIndex(1);
    // Both groups now have their second button chosen. Tab has to land in each of them once and
    // then go on, not walk from button to button.
    w->HRadioGroup1->SetItemIndex(1);
    w->HEdit21->setFocus();
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HRadioGroup1));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_TRUE(hasFocus(w->HRadioGroup2));
}

// From a page's tabs, Tab enters the page shown at its first field and Shift+Tab from there goes back.
TEST_F(EntryWindow, TabFromThePageTabsEntersTheShownPageFirst)
{
    // The page control is held as a pointer to member and is looked up in the window when the row
    // is run.
    struct Row { QWidget *page, *subPage; THPageControl *TfmBase1::*tabs; QWidget *first; };
    const Row rows[] = {{w->TabSheet1, w->TabSheet3, &TfmBase1::HPageControl1, w->HEdit1},
                        {w->TabSheet2, w->TabSheet3, &TfmBase1::HPageControl1, w->HEdit24},
                        {w->TabSheet2, w->TabSheet3, &TfmBase1::HPageControl2, w->AdvStringGrid1},
                        {w->TabSheet2, w->TabSheet4, &TfmBase1::HPageControl2, w->Memo3}};
    for (const Row &r : rows) {
        w->HPageControl1->setCurrentWidget(r.page);
        w->HPageControl2->setCurrentWidget(r.subPage);
        THPageControl *tabs = w.get()->*r.tabs;
        // Puts the focus on the tab bar with the reason a mouse click has, without a click that
        // could change the page.
        tabs->tabBar()->setFocus(Qt::MouseFocusReason);   // the tab the user clicked
        ASSERT_TRUE(hasFocus(tabs));
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_TRUE(hasFocus(r.first)) << r.first->objectName().toStdString() << " got "
                                       << focused()->objectName().toStdString() << " in "
                                       << focused()->parentWidget()->objectName().toStdString();
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(hasFocus(tabs)) << r.first->objectName().toStdString();
    }
    // Past the last field of a page the focus comes back to the outer tabs.
    const Row ends[] = {{w->TabSheet1, w->TabSheet3, nullptr, w->Memo2},
                        {w->TabSheet2, w->TabSheet3, nullptr, w->HEdit20},
                        {w->TabSheet2, w->TabSheet4, nullptr, w->HCodeBox3}};
    // In these rows first holds the last field of the page, and tabs is null because this loop
    // does not read it.
    for (const Row &r : ends) {
        w->HPageControl1->setCurrentWidget(r.page);
        w->HPageControl2->setCurrentWidget(r.subPage);
        r.first->setFocus();
        QTest::keyClick(focused(), Qt::Key_Tab);
        // After the last field of a sub-page the focus goes to the outer tabs, not to those of
        // HPageControl2 around it.
        EXPECT_EQ(focused(), w->HPageControl1->tabBar()) << r.first->objectName().toStdString();
    }
}

TEST_F(EntryWindow, F2ClearsEverythingAndKeepsFocusAndPage)
{
    struct Row { QWidget *field; QWidget *page, *subPage; };
    const Row rows[] = {{w->HEdit21, w->TabSheet2, w->TabSheet4}, {w->Memo1, w->TabSheet1, w->TabSheet3},
                        {w->HCodeBox4, w->TabSheet2, w->TabSheet3}, {w->HMaskEdit1, w->TabSheet2, w->TabSheet4},
                        {w->HEdit19, w->TabSheet2, w->TabSheet3}};
    for (const Row &r : rows) {
        // Filled again for each row, because the F2 of the row before has emptied the window.
        fillRequired();
        // These three are not touched by fillRequired; they show that the clearing also reaches
        // fields the save check does not need here.
        w->HMaskEdit1->SetText("1120304");
        w->HEdit10->SetText("2");
        w->Memo3->SetLines({QStringLiteral("取樣者")});
        w->HPageControl1->setCurrentWidget(r.page);
        w->HPageControl2->setCurrentWidget(r.subPage);
        r.field->setFocus();
        QTest::keyClick(focused(), Qt::Key_F2);
        TApplyRecord fresh;
        EXPECT_EQ(w->ApplyFromWindow(), fresh) << r.field->objectName().toStdString();
        EXPECT_EQ(w->AdvStringGrid1->RowCount(), 2);
        EXPECT_EQ(w->AdvStringGrid1->Cells(0, 0), "0");
        // The 2 in HEdit10 had made the English name required; clearing the number has to take
        // that mark away again.
        EXPECT_EQ(w->HEdit3->StyleLink()->ControlType(), ctNone);
        EXPECT_TRUE(hasFocus(r.field)) << r.field->objectName().toStdString();
        EXPECT_EQ(w->HPageControl1->currentWidget(), r.page);
        EXPECT_EQ(w->HPageControl2->currentWidget(), r.subPage);
        // The code goes back to 2 and the list follows it with the matching caption.
        EXPECT_EQ(w->HCodeBox2->ComboBox()->currentText(), QStringLiteral("普通件"));
    }
}

TEST_F(EntryWindow, DigitFieldsRefuseOtherCharacters)
{
    struct Row { THEdit *TfmBase1::*field; const char *message; };
    const Row rows[] = {{&TfmBase1::HEdit9, "「中文副本數」資料格式不符"}, {&TfmBase1::HEdit10, "「英文副本數」資料格式不符"},
                        {&TfmBase1::HEdit17, "「產品件數」資料格式不符"}, {&TfmBase1::HEdit18, "「樣品數」資料格式不符"}};
    for (const Row &r : rows) {
        THEdit *e = w.get()->*r.field;
        // HEdit17 starts with a 1, which would otherwise stand in front of the digits typed.
        e->SetText(QString());
        enter(e, "1a");
        // The 1 goes in, the a is held back and names the field in the message panel. The next
        // digit accepted clears the message, and Backspace is not taken for a wrong character.
        EXPECT_EQ(e->Text(), "1");
        EXPECT_EQ(msg(), QString::fromUtf8(r.message));
        typeText(e, "2");
        EXPECT_EQ(e->Text(), "12");
        EXPECT_TRUE(msg().isEmpty());
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->Text(), "1");
    }
}

TEST_F(EntryWindow, EnglishCopiesMakeTheEnglishNameAndAddressRequired)
{
    struct Row { const char *copies; TControlType type; };
    // A number above zero marks both fields. The eleven nines are too large for a 32-bit integer
    // and count like 0 or an empty field, so they mark nothing.
    for (const Row &r : {Row{"0", ctNone}, Row{"2", ctMustKeyin}, Row{"", ctNone}, Row{"99999999999", ctNone}}) {
        w->HEdit10->SetText(QString::fromLatin1(r.copies));
        EXPECT_EQ(w->HEdit3->StyleLink()->ControlType(), r.type) << r.copies;
        EXPECT_EQ(w->HEdit5->StyleLink()->ControlType(), r.type) << r.copies;
    }
    fillRequired();
    w->HEdit10->SetText("2");
    click(w->SpeedButton2);
    // fillRequired leaves HEdit3 empty, so with two English copies the otherwise complete
    // application is stopped there.
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("請輸入委託者英文名稱!"));
    EXPECT_TRUE(hasFocus(w->HEdit3));
}

TEST_F(EntryWindow, PayerDefaultsAreCopiedOnce)
{
    enter(w->HEdit2, QStringLiteral("甲公司"));
    // Moving the focus away from HEdit2 is what copies the name, and it does so while the payer
    // name is empty. After 乙公司 has been put there, leaving HEdit2 a second time changes nothing.
    w->HEdit3->setFocus();
    EXPECT_EQ(w->HEdit12->Text(), QStringLiteral("甲公司"));
    w->HEdit12->SetText(QStringLiteral("乙公司"));
    enter(w->HEdit2, QStringLiteral("丙"));
    w->HEdit3->setFocus();
    EXPECT_EQ(w->HEdit12->Text(), QStringLiteral("乙公司"));
    // Leaving an empty number copies nothing.
    w->HEdit1->setFocus();
    w->HEdit2->setFocus();
    EXPECT_TRUE(w->HEdit11->Text().isEmpty());
}

TEST_F(EntryWindow, SaveCheckAsksInOrderAndFocusesTheField)
{
    struct Step { const char *message; QWidget *TfmBase1::*unused; };
    const QStringList expected = {"請輸入委託者中文名稱!", "請輸入委託者中文地址!", "請輸入委託者電話!", "請輸入領件方式!",
                                  "請輸入付款公司統一編號!", "請輸入付款公司名稱!", "請輸入委託者產品中文名稱!", "請輸入產品件數!",
                                  "", "請選擇「樣品是否有取樣者簽章」欄位!", "請選擇「退還殘餘樣品」!", "試驗項目至少需輸入一項!"};
    // Both have start values that would satisfy the check, so they are emptied to let their steps
    // come up.
    w->HEdit17->SetText(QString());
    w->HCodeBox2->SetText(QString());
    // Entry i of fix supplies what message i asks for, and focus[i] is where the check puts the
    // focus. A new required field has to go into the three lists at the same position.
    const std::function<void()> fix[] = {
        [&] { w->HEdit2->SetText("x"); }, [&] { w->HEdit4->SetText("x"); }, [&] { w->HEdit6->SetText("x"); },
        [&] { w->HCodeBox1->SetText("1"); },
        // Leaving HEdit2 has copied its name into the empty payer name: empty it again to see its turn.
        [&] { w->HEdit11->SetText("x"); w->HEdit12->SetText(QString()); }, [&] { w->HEdit12->SetText("x"); },
        [&] { w->HEdit13->SetText("x"); }, [&] { w->HEdit17->SetText("1"); }, [&] { w->HCodeBox2->SetText("2"); },
        [&] { w->HRadioGroup1->SetItemIndex(0); }, [&] { w->HRadioGroup2->SetItemIndex(0); },
        [&] { w->HEdit20->SetText("x"); w->EditToGrid(true); }};
    QWidget *focus[] = {w->HEdit2, w->HEdit4, w->HEdit6, w->HCodeBox1, w->HEdit11, w->HEdit12, w->HEdit13,
                        w->HEdit17, w->HCodeBox2, w->HRadioGroup1, w->HRadioGroup2, w->HEdit19};
    // Each round saves, sees exactly one message, then fills that one gap, so the next round has
    // to stop at the next field. Checking one at a time proves the order and that the check ends
    // at its first finding.
    for (int i = 0; i < expected.size(); ++i) {
        dialogs.Messages.clear();
        click(w->SpeedButton2);
        ASSERT_EQ(dialogs.Messages.size(), 1) << i;
        EXPECT_EQ(dialogs.Messages[0].Type, TMsgDlgType::mtInformation);
        EXPECT_EQ(dialogs.Messages[0].Text, expected[i]);
        EXPECT_TRUE(hasFocus(focus[i])) << i;
        // The file dialog must not open while something is missing.
        EXPECT_TRUE(dialogs.FileRequests.isEmpty());
        fix[i]();
    }
    dialogs.Messages.clear();
    click(w->SpeedButton2);   // passes the check; the dialog is cancelled
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    // The last fields asked for lie on the second page, and a save that passes leaves that page in
    // front.
    EXPECT_EQ(w->HPageControl1->currentWidget(), w->TabSheet2);
}

TEST_F(EntryWindow, SaveWithTheNumberStillFocusedStopsAtThePayerNumber)
{
    fillRequired();
    // The number is missing when the button is pressed, because HEdit1 has not been left yet. The
    // check complains and moves the focus to HEdit11; that move leaves HEdit1, which copies the
    // number over. So the message appears and the field is nevertheless filled afterwards.
    w->HEdit11->SetText(QString());
    w->HPageControl1->setCurrentWidget(w->TabSheet1);
    enter(w->HEdit1, "12345678");
    click(w->SpeedButton2);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("請輸入付款公司統一編號!"));
    EXPECT_TRUE(hasFocus(w->HEdit11));
    EXPECT_EQ(w->HEdit11->Text(), "12345678");
}

// A real message box takes the focus from the field being typed into; the check's focus move that follows
// the box is still that field's leaving, with its defaults and its own check.
TEST_F(EntryWindow, FocusMoveAfterARealBoxLeavesTheFieldTypedInto)
{
    // The rows hold functions of a window and not pointers to its controls, because a new window
    // is opened for each row and the controls are not known when the table is built.
    struct Row {
        const char *name;
        std::function<QWidget *(TfmBase1 &)> field;
        QString typed;
        std::function<void(TfmBase1 &)> prepare;
        QStringList messages;
        std::function<QWidget *(TfmBase1 &)> focus;
        std::function<void(TfmBase1 &)> check;
    };
    const Row rows[] = {
        {"number", [](TfmBase1 &f) { return f.HEdit1; }, "12345678", [](TfmBase1 &f) { f.HEdit11->SetText(QString()); },
         {"請輸入付款公司統一編號!"}, [](TfmBase1 &f) { return f.HEdit11; },
         [](TfmBase1 &f) { EXPECT_EQ(f.HEdit11->Text(), "12345678"); }},
        {"name", [](TfmBase1 &f) { return f.HEdit2; }, QStringLiteral("乙公司"), [](TfmBase1 &f) { f.HEdit12->SetText(QString()); },
         {"請輸入付款公司名稱!"}, [](TfmBase1 &f) { return f.HEdit12; },
         [](TfmBase1 &f) { EXPECT_EQ(f.HEdit12->Text(), QStringLiteral("乙公司")); }},
        {"bad code", [](TfmBase1 &f) { return f.HCodeBox1; }, "9", [](TfmBase1 &f) { f.HEdit11->SetText(QString()); },
         {"請輸入付款公司統一編號!", "代碼不存在，請重新輸入！"}, [](TfmBase1 &f) { return f.HCodeBox1; },
         [](TfmBase1 &f) { EXPECT_EQ(f.HCodeBox1->Text(), "9"); }},
    };
    // Real boxes take the activation away from the window, which the recorded answers of the other
    // tests do not do.
    dialogs.RealBoxes = true;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Open();
        fillRequired();
        r.prepare(*w);
        w->HPageControl1->setCurrentWidget(w->TabSheet1);
        QWidget *field = r.field(*w);
        field->setFocus();
        // A code box and a plain edit have no common SetText to call here, so the type is looked
        // up; the other two rows are THEdit, which makes the cast right.
        if (auto *box = qobject_cast<THCodeBox *>(field))
            box->SetText(QString());
        else
            static_cast<THEdit *>(field)->SetText(QString());
        // The focused widget is passed because in a code box it is the inner edit that takes the
        // keys.
        typeText(focused(), r.typed);
        dialogs.Messages.clear();
        click(w->SpeedButton2);
        activateAfterBoxes();
        // The row with the bad code gives two messages: 9 is not empty, so the check goes on to
        // the payer number, and the focus move then leaves HCodeBox1, whose own check refuses the
        // code. The focus stays in the box with the 9 in it.
        EXPECT_EQ(dialogs.Texts(), r.messages);
        EXPECT_TRUE(hasFocus(r.focus(*w)));
        r.check(*w);
    }
}

// After the check's message the empty date field has the focus with the caret on its first position.
TEST_F(EntryWindow, DigitsTypedAtOnceAfterTheDateMessageGoIn)
{
    dialogs.RealBoxes = true;
    fillRequired();
    w->HRadioGroup1->SetItemIndex(1);
    // The handler is called directly, so the date and time are marked as required as after a
    // user's answer.
    w->HRadioGroup1Click(w->HRadioGroup1);
    click(w->SpeedButton2);
    activateAfterBoxes();
    ASSERT_EQ(dialogs.LastText(), QStringLiteral("請輸入預定取樣日期!"));
    ASSERT_TRUE(hasFocus(w->HMaskEdit1));
    // The seven digits fill the mask from its first position; a caret left elsewhere would not
    // give this text.
    QTest::keyClicks(focused(), "1120304");
    EXPECT_EQ(w->HMaskEdit1->Text(), "1120304");
}

// A date with an empty required position keeps its page when another page's tab is clicked, with one message;
// a whole date lets the page go and the focus comes into the page shown.
TEST_F(EntryWindow, ClickedTabWaitsForTheFieldBeingLeft)
{
    w->HPageControl1->setCurrentWidget(w->TabSheet2);
    w->HPageControl2->setCurrentWidget(w->TabSheet4);
    w->HMaskEdit1->setFocus();
    // Four of the seven digits: the date is begun but not complete, so the field may not be left.
    QTest::keyClicks(focused(), "1120");
    QTabBar *tabs = w->HPageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(w->HPageControl1->currentWidget(), w->TabSheet2);
    EXPECT_EQ(w->HPageControl2->currentWidget(), w->TabSheet4);
    EXPECT_EQ(focused(), w->HMaskEdit1);
    EXPECT_EQ(dialogs.Messages.size(), 1);
    // The remaining digits go in where typing stopped and give 1120304, so the refused click has
    // moved neither the caret nor the text. The second click then passes without a further
    // message.
    QTest::keyClicks(focused(), "304");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(w->HPageControl1->currentWidget(), w->TabSheet1);
    EXPECT_TRUE(hasFocus(w->TabSheet1));
    EXPECT_EQ(dialogs.Messages.size(), 1);
}

// Characters code page 950 cannot hold are refused in the window's own fields only: another window of the
// program (the file dialog's name field) takes them.
TEST_F(EntryWindow, OnlyTheWindowsOwnFieldsRefuseCharactersOutsideBig5)
{
    // Sends a press and a release that carry the character as their text. This is the keyboard's
    // route, unlike typeText, which commits such characters as an input method does.
    auto typeChars = [](QWidget *target, const QString &text) {
        for (QChar c : text) {
            const int key = c.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    };
    const QString name = QStringLiteral("Müller");
    // The test needs a name that cannot be encoded; the ü is the character that fails.
    ASSERT_FALSE(Big5::canEncode(name));
    QTemporaryDir dir;
    QFileDialog dlg(w.get(), QString(), dir.path());
    // Qt's own dialog is made of widgets, so its name field can be found and typed into; the
    // native one would offer no QLineEdit.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    auto *fileName = dlg.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(fileName);
    fileName->setFocus();
    typeChars(fileName, name);
    EXPECT_EQ(fileName->text(), name);
    // The refusal writes to the window's message panel, so an empty panel shows that no filter
    // took part here.
    EXPECT_TRUE(msg().isEmpty());
    dlg.hide();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // One of each kind: a plain edit, the edit inside a code box and a masked edit.
    for (QLineEdit *field : std::initializer_list<QLineEdit *>{w->HEdit3, w->HCodeBox4->Edit(), w->HMaskEdit1}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Emptied for each field, or the message of the field before would satisfy the check.
        w->ShowMsg(QString());
        field->setFocus();
        typeChars(field, QStringLiteral("ü"));
        EXPECT_EQ(msg(), EntryText::Unencodable());
        EXPECT_FALSE(field->text().contains(u'ü'));
    }
}

// The window's keys work while a code box's list is open: F2 clears, F12 closes.
TEST_F(EntryWindow, HotKeysWorkWithAnOpenList)
{
    // A text outside the code box, to show that F2 clears the window and does more than close the
    // list.
    w->HEdit2->SetText(QStringLiteral("甲公司"));
    QComboBox *combo = w->HCodeBox1->ComboBox();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    // The key goes to whatever has the focus while the list is open, which is where a user's key
    // would arrive.
    QTest::keyClick(focused(), Qt::Key_F2);
    EXPECT_TRUE(w->HEdit2->Text().isEmpty());
    EXPECT_FALSE(combo->view()->isVisible());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(focused(), Qt::Key_F12);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(EntryWindow, BlanksOnlyPassTheCheck)
{
    fillRequired();
    // Three blanks count as an entry: the check compares with an empty text and does not trim.
    // That one file dialog was asked for shows that the check was passed.
    w->HEdit2->SetText("   ");
    dialogs.SaveAnswer.clear();
    click(w->SpeedButton2);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    EXPECT_EQ(dialogs.FileRequests.size(), 1);
}

TEST_F(EntryWindow, SamplingDateAndTimeNeededWithoutSignature)
{
    fillRequired();
    EXPECT_EQ(w->HMaskEdit1->StyleLink()->ControlType(), ctNone);   // 是 answered
    w->HRadioGroup1->SetItemIndex(1);
    w->HRadioGroup1Click(w->HRadioGroup1);
    EXPECT_EQ(w->HMaskEdit1->StyleLink()->ControlType(), ctMustKeyin);
    EXPECT_EQ(w->HCodeBox3->StyleLink()->ControlType(), ctMustKeyin);
    click(w->SpeedButton2);
    // The date comes before the time, and the check opens the sub-page of the date before it puts
    // the focus there.
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("請輸入預定取樣日期!"));
    EXPECT_EQ(w->HPageControl2->currentWidget(), w->TabSheet4);
    EXPECT_TRUE(hasFocus(w->HMaskEdit1));
    w->HMaskEdit1->SetText("1120304");
    click(w->SpeedButton2);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("請輸入預定取樣時間"));
    EXPECT_TRUE(hasFocus(w->HCodeBox3));
    w->HCodeBox3->SetText("A");
    dialogs.Messages.clear();
    click(w->SpeedButton2);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}

TEST_F(EntryWindow, SaveDialogAndNameCompletion)
{
    QTemporaryDir dir;
    fillRequired();
    dialogs.SaveAnswer = dir.filePath("apply");
    click(w->SpeedButton2);
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    // The reference is used up before the next click, which appends to the same list and may move
    // its elements.
    const TFileDialogSpec &r = dialogs.FileRequests[0];
    EXPECT_EQ(r.Filter, "KDX FILES[*.KDX]|*.KDX|All Files [*.*]|*.*");
    EXPECT_EQ(r.DefaultExt, "KDX");
    EXPECT_EQ(r.FileName, "TWRPT000");
    EXPECT_FALSE(r.OverwritePrompt);
    // The answer was apply without an extension, and .KDX was added. APPLY.KDX.BAK below already
    // contains .KDX and is kept as given.
    EXPECT_TRUE(QFile::exists(dir.filePath("apply.KDX")));
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("儲存完畢!"));
    dialogs.SaveAnswer = dir.filePath("APPLY.KDX.BAK");
    click(w->SpeedButton2);
    EXPECT_TRUE(QFile::exists(dir.filePath("APPLY.KDX.BAK")));
    // The second dialog starts with the path chosen the first time, as it was answered and without
    // the added extension.
    EXPECT_EQ(dialogs.FileRequests[1].FileName, dir.filePath("apply"));
}

TEST_F(EntryWindow, FailedSaveShowsTheErrorNotTheDone)
{
    fillRequired();
    dialogs.SaveAnswer = "/nonexistent-folder/x/apply.KDX";
    click(w->SpeedButton2);
    // Stops here on an empty list, because constLast needs an element.
    ASSERT_FALSE(dialogs.Messages.isEmpty());
    EXPECT_EQ(dialogs.Messages.constLast().Type, TMsgDlgType::mtError);
    EXPECT_FALSE(dialogs.Texts().contains(QStringLiteral("儲存完畢!")));
}

// The filter text differs from that of the save dialog in letter case and in a blank, so the two
// are not one shared constant. Cancelling gives no message.
TEST_F(EntryWindow, OpenDialogSettings)
{
    click(w->SpeedButton3);   // cancelled: nothing happens
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    const TFileDialogSpec &r = dialogs.FileRequests[0];
    EXPECT_EQ(r.Filter, "KDX Files [*.KDX]|*.KDX|All Files [*.*]|*.*");
    EXPECT_EQ(r.DefaultExt, "KDX");
    EXPECT_TRUE(r.FileName.isEmpty());
    EXPECT_FALSE(r.FileMustExist);
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}

TEST_F(EntryWindow, AnotherVersionLeavesEverythingAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("old.KDX");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The version is compared as text: 1.00 is refused here, while the test below gets past the
    // same check with 1.0.
    f.write("[VERSION]\r\nVer=1.00\r\n[APPLY_DATA]\r\nAPPLNAME_CHI=x\r\n");
    f.close();
    fillRequired();
    w->HPageControl1->setCurrentWidget(w->TabSheet2);
    const TApplyRecord before = w->ApplyFromWindow();
    dialogs.OpenAnswer = file;
    click(w->SpeedButton3);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("無法讀取!資料版本不符!"));
    EXPECT_EQ(dialogs.Messages.constLast().Type, TMsgDlgType::mtError);
    // The version is checked before the window is cleared, so the old entries and the page shown
    // are still there. A load that stops later has already cleared the window.
    EXPECT_EQ(w->ApplyFromWindow(), before);
    EXPECT_EQ(w->HPageControl1->currentWidget(), w->TabSheet2);
}

TEST_F(EntryWindow, StoppedLoadShowsWhatWasReadAndWarns)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("cut.KDX");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The count x is not a number, so reading stops there. APPLNAME_CHI and CNAME stand before it
    // and arrive, while PRO_COUNT=5 stands after it and does not.
    f.write(Big5::encode(QStringLiteral("[VERSION]\r\nVer=1.0\r\n[APPLY_DATA]\r\nAPPLNAME_CHI=甲\r\n"
                                        "[PRODUCT_DATA]\r\nCNAME=品\r\nOTHER_CHI_COUNT=x\r\nPRO_COUNT=5\r\n")));
    f.close();
    // Fills the window beforehand, so that old values left standing beside the loaded ones would
    // be noticed.
    fillRequired();
    dialogs.OpenAnswer = file;
    click(w->SpeedButton3);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("資料讀取中斷!檔案內容有誤,僅讀入部分資料!"));
    EXPECT_EQ(w->HEdit2->Text(), QStringLiteral("甲"));
    EXPECT_EQ(w->HEdit13->Text(), QStringLiteral("品"));
    EXPECT_TRUE(w->HEdit4->Text().isEmpty());          // cleared before the load
    EXPECT_EQ(w->HEdit17->Text(), "1");                 // not reached: the cleared value
    EXPECT_EQ(w->TestItemCount(), 0);
}

// A window started with parameter 8 ending in "R".
class EntryReadOnly : public EntryWindowTest
{
protected:
    // Opens the window with its own arguments in place of the base's SetUp. A failed assertion in
    // SetUp keeps GoogleTest from running the test body, so no test goes on with a writable
    // window.
    void SetUp() override
    {
        Open({"RUN", "", "tester", "", "", "KDX5172", QStringLiteral("委託試驗申請書"), "QR"});
        ASSERT_TRUE(w->ReadOnly());
    }
};

TEST_F(EntryReadOnly, DisplayStyleUntilTheEnglishCopiesMarkTheirFields)
{
    EXPECT_EQ(w->HEdit2->StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(w->HCodeBox1->StyleLink()->ControlType(), ctDisplay);
    EXPECT_EQ(w->HMaskEdit1->StyleLink()->ControlType(), ctDisplay);
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    // Fields in display style are not asked for, so the check passes over the empty name and
    // address and stops at the signature question, which it asks in this mode as well.
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("請選擇「樣品是否有取樣者簽章」欄位!"));
    // The number of copies marks the English name as required even over the display style, and
    // that check comes before the signature question.
    w->HEdit10->SetText("2");
    dialogs.Messages.clear();
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(dialogs.LastText(), QStringLiteral("請輸入委託者英文名稱!"));
}

// Clearing the screen or loading a file answers the signature question anew; the date and time stay display
// only all the same.
TEST_F(EntryReadOnly, SamplingDateStaysDisplayOnly)
{
    // The two controls have different classes, and the style link is reached through their common
    // base TStyleLinkOwner. The step name is added to a failure, since the same check runs three
    // times.
    const auto expectDisplay = [&](const char *step) {
        SCOPED_TRACE(step);
        for (QWidget *c : {static_cast<QWidget *>(w->HMaskEdit1), static_cast<QWidget *>(w->HCodeBox3)}) {
            const TStyleLinkOwner *owner = dynamic_cast<TStyleLinkOwner *>(c);
            ASSERT_TRUE(owner);
            EXPECT_EQ(owner->StyleLink()->ControlType(), ctDisplay) << c->objectName().toStdString();
        }
        EXPECT_NE(w->HMaskEdit1->Color(), clAqua);
    };
    expectDisplay("start");

    QTemporaryDir dir;
    TApplyRecord a;
    // In a writable window ynNo makes the date and time required, so this is the answer that could
    // replace the display style.
    a.SAMP_SIGN = ynNo;
    a.SAMP_REFUND = ynNo;
    SaveApplyFile(dir.filePath("in.KDX"), a);
    dialogs.OpenAnswer = dir.filePath("in.KDX");
    click(w->SpeedButton3);
    ASSERT_EQ(w->HRadioGroup1->ItemIndex(), 1);
    expectDisplay("load");

    w->HEdit2->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // -1 means that no answer is chosen, which proves that F2 really cleared the group before the
    // style is checked again.
    ASSERT_EQ(w->HRadioGroup1->ItemIndex(), -1);
    expectDisplay("F2");
}

TEST(EntryLabels, ShowTheirWholeCaptionLeftOfTheirField)
{
    // The fonts the program maps its Windows font names to at start.
    InstallFontSubstitutions();
    // Created after the substitutions, because the label widths compared below depend on the fonts
    // really used.
    std::unique_ptr<TfmBase1> w(TfmBase::CreateForm<TfmBase1>());
    for (const TEntryControlLayout &c : EntryControls()) {
        const QList<THLabel *> labels = w->Control(c.Name)->parentWidget()->findChildren<THLabel *>();
        const THLabel *label = nullptr;
        // A label has no link to its field here, so it is looked for among the labels on the
        // field's page by caption and position together.
        for (const THLabel *l : labels)
            if (l->text() == c.Label() && l->pos() == c.LabelPos)
                label = l;
        ASSERT_TRUE(label) << c.Name.toStdString();
        EXPECT_EQ(label->StyleLink()->ControlType(), ctIgnore);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.Label())) << c.Name.toStdString();
        // The label may reach one pixel past the left edge of its field: with a field at 100 its
        // right end may be 101 at most.
        EXPECT_LE(label->x() + label->width(), c.Geometry.left() + 1) << c.Name.toStdString();
    }
}

TEST_F(EntryWindow, ALoadedUnknownCodeIsShownBlankAndSavedAgain)
{
    QTemporaryDir dir;
    TApplyRecord a;
    // The code 9 is not in the list of HCodeBox2: the box keeps it as its text but has no caption
    // to show for it.
    a.TEST_KIND = "9";
    a.SAMP_SIGN = ynYes;
    a.SAMP_REFUND = ynNo;
    a.TestItems = {{"A", "one"}};
    a.APPLNAME_CHI = a.ADDR_CHI = a.APPL_TEL = a.PAY_COMPANY_ID = a.PAY_COMPANY = a.CNAME = "x";
    a.COPY_DELIVER_WAY = "1";
    SaveApplyFile(dir.filePath("in.KDX"), a);
    dialogs.OpenAnswer = dir.filePath("in.KDX");
    click(w->SpeedButton3);
    EXPECT_EQ(w->HCodeBox2->Text(), "9");
    EXPECT_TRUE(w->HCodeBox2->ComboBox()->currentText().isEmpty());
    // Leaving the box does not question a code the program put there.
    w->HPageControl1->setCurrentWidget(w->TabSheet2);
    w->HCodeBox2->setFocus();
    // Leaving the box runs its code check, which would complain about a 9 typed by the user, as
    // HCodeBox1 does in the test of the real boxes.
    w->HEdit13->setFocus();
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Texts().join("/").toStdString();
    dialogs.SaveAnswer = dir.filePath("out.KDX");
    click(w->SpeedButton2);
    TApplyRecord back;
    ASSERT_EQ(LoadApplyFile(dir.filePath("out.KDX"), back).Outcome, loLoaded);
    // Loaded back without the window and compared as a whole, so the unknown code and the other
    // fields must both have come through.
    EXPECT_EQ(back, a);
}

// The pages after the first are built once the first paint is through; anything that needs them sooner builds
// them then, and they come out as the first page's fields did.
class EntryPages : public testing::Test
{
protected:
    // The window is not shown yet. Until its pages are built, pointers to fields outside the first
    // page, such as HEdit13, are null, so a test has to wait for PagesBuilt or cause the building
    // before using them.
    std::unique_ptr<TfmBase1> Created()
    {
        std::unique_ptr<TfmBase1> w(TfmBase::CreateForm<TfmBase1>());
        EXPECT_FALSE(w->PagesBuilt());
        EXPECT_EQ(w->HEdit13, nullptr);
        EXPECT_EQ(w->HPageControl2, nullptr);
        return w;
    }
    TTestDialogs dialogs;
};

TEST_F(EntryPages, FollowTheFirstPaintWithTheWindowsStyle)
{
    std::unique_ptr<TfmBase1> w = Created();
    w->show();
    // The wait runs the event loop, which the first paint and the building after it both need.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->PagesBuilt(); }));
    for (const TEntryControlLayout &c : EntryControls()) {
        SCOPED_TRACE(c.Name.toStdString());
        QWidget *control = w->findChild<QWidget *>(c.Name);
        ASSERT_TRUE(control);
        const auto *link = qobject_cast<TStyleLink *>(control->property("StyleLink").value<QObject *>());
        // Fields built later must get the same style set as the window. Controls without a
        // StyleLink property give null and are checked for their place alone.
        if (link)
            EXPECT_EQ(link->StyleSet(), w->StyleSet());
        EXPECT_EQ(control->geometry(), c.Geometry);
    }
    EXPECT_EQ(w->HCodeBox2->Text(), "2");
    EXPECT_EQ(w->HEdit17->Text(), "1");
    // With the signature question still open the date is already required; the answer 是 is what
    // lifts that.
    EXPECT_EQ(w->HMaskEdit1->StyleLink()->ControlType(), ctMustKeyin);
}

TEST_F(EntryPages, AreBuiltAtOnceWhenShownReadOrTypedIntoFirst)
{
    // A page shown before the first paint shows its fields.
    {
        // Each case has a window of its own, destroyed at the end of its block, because the pages
        // are built once per window.
        std::unique_ptr<TfmBase1> w = Created();
        w->show();
        w->HPageControl1->setCurrentWidget(w->TabSheet2);
        ASSERT_TRUE(w->PagesBuilt());
        EXPECT_TRUE(w->HEdit13->isVisible());
        EXPECT_TRUE(w->AdvStringGrid1->isVisible());
        EXPECT_FALSE(w->Memo3->isVisible());   // its sub-page is not the one shown
    }
    // A key in a first-page field.
    {
        std::unique_ptr<TfmBase1> w = Created();
        w->show();
        // The building is checked directly after the key, with no wait for the event loop in
        // between.
        QTest::keyClick(w->HEdit1, Qt::Key_1);
        EXPECT_TRUE(w->PagesBuilt());
    }
    // The record read from a window never shown is the one a shown window gives.
    std::unique_ptr<TfmBase1> shown = OpenEntryWindow();
    std::unique_ptr<TfmBase1> unshown = Created();
    // Reading the record needs fields from the later pages, so ApplyFromWindow builds them itself,
    // and their start values have to match those of a window that was shown.
    EXPECT_EQ(unshown->ApplyFromWindow(), shown->ApplyFromWindow());
    EXPECT_TRUE(unshown->PagesBuilt());
}
