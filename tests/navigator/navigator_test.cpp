// The navigator bar as a control: its buttons, captions, hot keys, layout, pictures and click pipeline.
#include <navigator/navigator.h>

#include <common/clientcore.h>
#include <common/printers.h>
#include <common/testdialogs.h>
#include <frame/exceptions.h>

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QMetaProperty>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

// Tells shown buttons by their parent, since a hidden button is taken off the bar entirely.
// isVisible() would not do here: it is false for all of them until the form is shown. The result
// is in identifier order.
std::vector<TButtonID> ShownButtons(const THCoreNavigator &nav)
{
    std::vector<TButtonID> out;
    for (int i = 0; i < NavButtonCount; ++i)
        if (nav.Buttons(TButtonID(i))->parentWidget() == &nav)
            out.push_back(TButtonID(i));
    return out;
}

QStringList Captions(const THCoreNavigator &nav, const std::vector<TButtonID> &ids)
{
    QStringList out;
    for (TButtonID id : ids)
        out << nav.Buttons(id)->Caption();
    return out;
}

// The form owns the bar as a Qt child, so nav is a plain pointer that dies with the form. The core
// and its provider are declared before the form and therefore outlive the bar that points at them.
class Navigator : public testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<QWidget>();
        nav = new THCoreNavigator(form.get());
    }
    // Records the events of a click in the order they came.
    void Record()
    {
        // The identifier is logged as its number, which the tests then compare: 0 is Help, 1 Add,
        // 5 OK, 8 Prior, 9 Next, 10 First, 13 Close. The sender must be the bar and not the
        // button.
        nav->BeforeActive = [this](QObject *s, TButtonID id, bool &) { log << QStringLiteral("before %1").arg(id); EXPECT_EQ(s, nav); };
        nav->AfterActive = [this](QObject *s, TButtonID id) { log << QStringLiteral("after %1").arg(id); EXPECT_EQ(s, nav); };
        nav->OnDone = [this](QObject *s, TButtonID id) { log << QStringLiteral("done %1").arg(id); EXPECT_EQ(s, nav); };
    }
    // A browsing core in the middle of a hundred records: every move stays possible for a while.
    void Middle()
    {
        provider.SetFields(SimpleFields());
        for (int i = 1; i <= 100; ++i)
            provider.AppendRow({qint64(i), QStringLiteral("R%1").arg(i), qint64(i)});
        core.SetProvider(&provider);
        core.Open();
        // Opening stands on the first record, so this goes to the 50th, with plenty of room in
        // both directions for repeated moves.
        core.Query()->MoveBy(49);
        // Attached last, when the dataset is open and in place, so the buttons are enabled from
        // its final state.
        nav->SetCore(&core);
    }

    TTestDialogs dialogs;
    TMemoryProvider provider;
    TClientCore core{QStringLiteral("Core")};
    std::unique_ptr<QWidget> form;
    THCoreNavigator *nav = nullptr;
    QStringList log;
};

TEST_F(Navigator, NewBarShowsTheTenDefaultButtonsWithoutGlyphs)
{
    // Each shown button sets the bit of its identifier. 16174 is
    // 2+4+8+32+256+512+1024+2048+4096+8192, that is bits 1, 2, 3, 5 and 8 to 13; the missing 0, 4,
    // 6 and 7 are the four hidden buttons checked below.
    EXPECT_EQ(nav->VisibleButtons().Mask(), 16174);
    const std::vector<TButtonID> expected{tbbAdd,  tbbModify, tbbDelete, tbbOK,     tbbPrior,
                                          tbbNext, tbbFirst,  tbbLast,   tbbCancel, tbbClose};
    EXPECT_EQ(ShownButtons(*nav), expected);
    EXPECT_EQ(Captions(*nav, expected),
              QStringList({"新增", "更正", "刪除", "確認", "上筆", "下筆", "首筆", "尾筆", "取消", "結束"}));
    for (int i = 0; i < NavButtonCount; ++i) {
        const TSpeedButton *b = nav->Buttons(TButtonID(i));
        EXPECT_EQ(b->size(), QSize(90, 25)) << i;
        EXPECT_TRUE(b->Glyph().isNull()) << i;
        EXPECT_EQ(b->Tag(), i);
        EXPECT_TRUE(b->Flat());
    }
    for (TButtonID hidden : {tbbHelp, tbbCopyRecord, tbbEnterQuery, tbbExecQuery})
        EXPECT_EQ(nav->Buttons(hidden)->parent(), nullptr) << int(hidden);
    EXPECT_EQ(nav->height(), 70);
    EXPECT_EQ(nav->ButtonHeight(), 25);
    EXPECT_EQ(nav->DBMode(), dbmBrowse);
    // Of the moves only Prior and Next repeat while held; First has nothing to repeat.
    EXPECT_TRUE(nav->Buttons(tbbPrior)->AutoRepeat());
    EXPECT_TRUE(nav->Buttons(tbbNext)->AutoRepeat());
    EXPECT_FALSE(nav->Buttons(tbbFirst)->AutoRepeat());
}

// The caption is put together when ShowHotKey or ShowCaption changes, not when a key changes. The
// steps below keep to that rule, which is why a new hot key shows up only after the captions were
// switched off and on.
TEST_F(Navigator, CaptionsShowTheHotKeysAsTheyWereWhenBuilt)
{
    const std::vector<TButtonID> shown = ShownButtons(*nav);
    nav->SetShowHotKey(true);
    EXPECT_EQ(Captions(*nav, shown), QStringList({"新增F9", "更正F10", "刪除F11", "確認F4", "上筆F7", "下筆F8",
                                                   "首筆Shift+F7", "尾筆Shift+F8", "取消F2", "結束F12"}));
    EXPECT_EQ(nav->Buttons(tbbHelp)->Caption(), "輔助F1");   // hidden buttons are captioned too

    nav->HotKey()->SetAdd(scCtrl | 'N');
    EXPECT_EQ(nav->Buttons(tbbAdd)->Caption(), "新增F9");   // a new hot key alone leaves the text
    nav->SetShowCaption(false);
    EXPECT_EQ(nav->Buttons(tbbAdd)->Caption(), "");
    nav->SetShowCaption(true);
    EXPECT_EQ(nav->Buttons(tbbAdd)->Caption(), "新增Ctrl+N");

    nav->SetShowHotKey(false);
    EXPECT_EQ(nav->Buttons(tbbAdd)->Caption(), "新增");
    nav->SetShowCaption(false);
    nav->SetShowHotKey(true);   // no captions to rebuild while they are off
    EXPECT_EQ(nav->Buttons(tbbAdd)->Caption(), "");
}

// A shortcut is the virtual key code plus modifier bits. 8310 is 8192 for Shift plus 118 for F7.
// The text lists Shift, Ctrl, Alt in that order whatever the order of the bits, and 0, meaning no
// key, gives an empty text.
TEST(ShortCutText, ModifiersInOrderThenTheKeyName)
{
    struct Row {
        TShortCut Key;
        const char *Text;
    } rows[] = {
        {0, ""},
        {112, "F1"},
        {123, "F12"},
        {8310, "Shift+F7"},
        {8311, "Shift+F8"},
        {TShortCut(scAlt | scCtrl | scShift | 123), "Shift+Ctrl+Alt+F12"},
        {TShortCut(scCtrl | 'N'), "Ctrl+N"},
        {TShortCut(scAlt | 13), "Alt+Enter"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ShortCutToText(r.Key), QString::fromUtf8(r.Text)) << r.Key;
    // The way back from a Qt key and modifiers must give the same number, or a stored hot key
    // would never match the key pressed.
    EXPECT_EQ(ShortCut(VirtualKeyFromQt(Qt::Key_F7), Qt::ShiftModifier), 8310);
    EXPECT_EQ(ShortCut(VirtualKeyFromQt(Qt::Key_F12), Qt::NoModifier), 123);
}

TEST(NavHotKey, DefaultsAndTheStoredPropertyOrder)
{
    THCoreNavigator nav;
    // Indexed by button identifier: entry 1, Add, is 120 or F9, and entry 10, First, is 8310 or
    // Shift+F7. The property order checked below is a different one.
    const TShortCut defaults[NavButtonCount] = {112, 120, 121, 122, 114, 115, 116, 117, 118, 119, 8310, 8311, 113, 123};
    for (int i = 0; i < NavButtonCount; ++i)
        EXPECT_EQ(nav.HotKey()->Value(TButtonID(i)), defaults[i]) << i;

    const QMetaObject *meta = nav.HotKey()->metaObject();
    QStringList names;
    // Starts at propertyOffset() to leave out objectName, which comes from QObject.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    EXPECT_EQ(names, QStringList({"First", "Prior", "Next", "Last", "Add", "Modify", "Delete", "OK", "Cancel",
                                  "EnterQuery", "ExecQuery", "CopyRecord", "Help", "Close"}));
    // setProperty returns true only for a declared property. An unknown name would become a
    // dynamic property and return false, and the hot key would stay as it was.
    EXPECT_TRUE(nav.HotKey()->setProperty("First", 8302));   // by name, as a form file writes it
    EXPECT_EQ(nav.HotKey()->Value(tbbFirst), 8302);

    THCoreNavigator other;
    other.SetHotKey(nav.HotKey());   // copies into the bar's own set
    EXPECT_NE(other.HotKey(), nav.HotKey());
    EXPECT_EQ(other.HotKey()->First(), 8302);
}

// ---- arranging

struct Placed {
    QRect Close;
    int Height;
};

// Five buttons of 112 take 560 of the 581 pixels and a sixth does not fit, so ten buttons make two
// rows. The height is 2 * 25 + 1 = 51.
TEST_F(Navigator, BaseWindowValuesOn581PixelsGiveTwoRowsOf51)
{
    nav->SetVisibleButtons({tbbAdd, tbbModify, tbbDelete, tbbOK, tbbEnterQuery, tbbExecQuery, tbbPrior, tbbNext,
                            tbbCancel, tbbClose});
    nav->SetButtonWidth(112);
    nav->SetButtonHeight(25);
    nav->setFixedWidth(581);
    nav->SetAutoSize(true);
    EXPECT_EQ(nav->height(), 51);
    const std::pair<TButtonID, QPoint> where[] = {
        {tbbAdd, {0, 0}},       {tbbModify, {112, 0}}, {tbbDelete, {224, 0}}, {tbbOK, {336, 0}},
        {tbbEnterQuery, {448, 0}}, {tbbExecQuery, {0, 25}}, {tbbPrior, {112, 25}}, {tbbNext, {224, 25}},
        {tbbCancel, {336, 25}}, {tbbClose, {448, 25}},
    };
    // Buttons are laid out in identifier order, so ExecQuery, the sixth here, opens the second row
    // and Close ends it.
    for (const auto &[id, pos] : where)
        EXPECT_EQ(nav->Buttons(id)->geometry(), QRect(pos, QSize(112, 25))) << int(id);
}

// Close is always arranged last, after the controls placed on the bar, and copies the size of the
// one before it. Four controls of 121 put it at 4 * 121 = 484 instead of giving it its usual width
// of 90.
TEST_F(Navigator, PlacedControlsComeBeforeCloseWhichTakesTheirSize)
{
    nav->SetVisibleButtons({tbbClose});
    nav->setFixedWidth(800);
    std::vector<TSpeedButton *> own;
    for (int i = 0; i < 4; ++i) {
        // Having the bar as parent is all it takes for a control to be arranged with the buttons.
        auto *b = new TSpeedButton(nav);
        b->resize(121, 25);
        own.push_back(b);
    }
    nav->SetAutoSize(true);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(own[i]->geometry(), QRect(121 * i, 0, 121, 25)) << i;
    EXPECT_EQ(nav->Buttons(tbbClose)->geometry(), QRect(484, 0, 121, 25));
    EXPECT_EQ(nav->height(), 26);

    // The own widths of the controls are given up: each becomes 90 wide, so Close moves to 4 * 90
    // = 360.
    nav->SetControlSize(true);   // now every placed control takes the button size
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(own[i]->geometry(), QRect(90 * i, 0, 90, 25)) << i;
    EXPECT_EQ(nav->Buttons(tbbClose)->geometry(), QRect(360, 0, 90, 25));
}

TEST_F(Navigator, BarNarrowerThanTwoButtonsPutsEachOnItsOwnRow)
{
    nav->setFixedWidth(150);
    nav->SetAutoSize(true);
    const std::vector<TButtonID> shown = ShownButtons(*nav);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(nav->Buttons(shown[i])->geometry(), QRect(0, 25 * int(i), 90, 25)) << int(shown[i]);
    EXPECT_EQ(nav->height(), 9 * 25 + 25 + 1);

    // With Close hidden the last button still wraps the cursor, so one empty row is counted.
    TVisibleButtons noClose = nav->VisibleButtons();
    // Nine buttons are left, yet the height stays at 251, because the row after the last button is
    // counted as if Close still stood there.
    nav->SetVisibleButtons(noClose.Exclude(tbbClose));
    EXPECT_EQ(nav->height(), 9 * 25 + 25 + 1);
}

// Writing an unchanged set must do nothing, so the button moved by hand stays where it is. A
// different set takes buttons off or puts them on and arranges at once: Help at 0, Add at 90,
// Close at 180.
TEST_F(Navigator, WritingVisibleButtonsWithItsValueNeitherReparentsNorArranges)
{
    nav->setFixedWidth(800);
    nav->ArrangeButtons();
    nav->Buttons(tbbAdd)->move(300, 40);   // a stray position an arrange would undo
    nav->SetVisibleButtons(nav->VisibleButtons());
    EXPECT_EQ(nav->Buttons(tbbAdd)->pos(), QPoint(300, 40));

    nav->SetVisibleButtons({tbbHelp, tbbAdd, tbbClose});
    EXPECT_EQ(ShownButtons(*nav), (std::vector<TButtonID>{tbbHelp, tbbAdd, tbbClose}));
    EXPECT_EQ(nav->Buttons(tbbAdd)->pos(), QPoint(90, 0));
    EXPECT_EQ(nav->Buttons(tbbModify)->parent(), nullptr);
    EXPECT_EQ(nav->Buttons(tbbClose)->pos(), QPoint(180, 0));
}

// The settings must also reach the buttons that are off the bar, which would otherwise come back
// looking different.
TEST_F(Navigator, FlatAndLayoutReachEveryButton)
{
    nav->SetFlat(false);
    nav->SetLayout(blGlyphTop);
    for (int i = 0; i < NavButtonCount; ++i) {
        EXPECT_FALSE(nav->Buttons(TButtonID(i))->Flat()) << i;
        EXPECT_EQ(nav->Buttons(TButtonID(i))->Layout(), blGlyphTop) << i;
    }
}

// ---- hot keys

TEST_F(Navigator, HotKeyOfAShownEnabledButtonRunsIt)
{
    Middle();
    Record();
    // The result tells whether the key was used up. F7 runs Prior, number 8, and with Shift it
    // runs First, number 10; the modifiers must match exactly, so Ctrl+F7 is left to others.
    EXPECT_TRUE(nav->ProcessHotKey(VirtualKeyFromQt(Qt::Key_F7), Qt::NoModifier));
    EXPECT_EQ(log.constLast(), "done 8");
    EXPECT_TRUE(nav->ProcessHotKey(VirtualKeyFromQt(Qt::Key_F7), Qt::ShiftModifier));
    EXPECT_EQ(log.constLast(), "done 10");
    EXPECT_FALSE(nav->ProcessHotKey(VirtualKeyFromQt(Qt::Key_F7), Qt::ControlModifier));
    // Switches off all hot keys of the bar at once, even that of Close, which is enabled.
    nav->SetHotKeyUse(false);
    log.clear();
    EXPECT_FALSE(nav->ProcessHotKey(VirtualKeyFromQt(Qt::Key_F12), Qt::NoModifier));
    EXPECT_TRUE(log.isEmpty());
}

// A key whose button cannot act is returned as not used, so the focused control may still have it,
// and no event is raised. Disabled and hidden buttons are tested apart because they are ruled out
// differently.
TEST_F(Navigator, HotKeyOfAHiddenOrDisabledButtonIsNotConsumed)
{
    Record();
    const int f7 = VirtualKeyFromQt(Qt::Key_F7);
    nav->Buttons(tbbPrior)->setEnabled(false);
    EXPECT_FALSE(nav->ProcessHotKey(f7, Qt::NoModifier));
    nav->Buttons(tbbPrior)->setEnabled(true);
    TVisibleButtons v = nav->VisibleButtons();
    nav->SetVisibleButtons(v.Exclude(tbbPrior));
    EXPECT_FALSE(nav->ProcessHotKey(f7, Qt::NoModifier));
    EXPECT_TRUE(log.isEmpty());

    // Prior and Next now share 118. A button that cannot run is passed over rather than ending the
    // search, so Next, number 9, answers.
    nav->HotKey()->SetNext(118);   // the scan goes on past the hidden Prior to Next
    EXPECT_TRUE(nav->ProcessHotKey(f7, Qt::NoModifier));
    EXPECT_EQ(log.constLast(), "done 9");
}

// ---- the click pipeline

TEST_F(Navigator, HelpAndCloseSkipBeforeActive)
{
    Record();
    form->show();
    nav->SetVisibleButtons(TVisibleButtons(nav->VisibleButtons()).Include(tbbHelp));
    // Help and Close do not act on data, so there is no BeforeActive to refuse them; AfterActive
    // and OnDone still come, in that order.
    nav->ClickButton(tbbHelp);
    EXPECT_EQ(log, QStringList({"after 0", "done 0"}));
    log.clear();
    nav->ClickButton(tbbClose);
    EXPECT_EQ(log, QStringList({"after 13", "done 13"}));
    EXPECT_FALSE(form->isVisible());   // Close closed the form the bar sits on
}

// A form whose close question says no.
class TStayingForm : public QWidget
{
protected:
    // Refusing the close keeps the form open, so its focus can still be examined after Close was
    // clicked.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

TEST_F(Navigator, HelpLeavesTheFocusButOtherActionsMoveItToActiveControl)
{
    // Replacing the form destroys the bar made in SetUp along with it, so nav has to be set again
    // at once.
    form = std::make_unique<TStayingForm>();
    nav = new THCoreNavigator(form.get());
    auto *edit = new QWidget(form.get());
    edit->setFocusPolicy(Qt::StrongFocus);
    auto *other = new QWidget(form.get());
    other->setFocusPolicy(Qt::StrongFocus);
    form->show();
    QApplication::setActiveWindow(form.get());
    other->setFocus();
    nav->SetActiveControl(edit);
    nav->SetVisibleButtons(TVisibleButtons(nav->VisibleButtons()).Include(tbbHelp));
    nav->ClickButton(tbbHelp);
    // Asks the form for its focus widget and not the application, so the answer does not depend on
    // which window is active.
    EXPECT_EQ(form->focusWidget(), other);
    nav->SetActiveControl(edit);
    nav->ClickButton(tbbClose);
    EXPECT_EQ(form->focusWidget(), edit);
    delete edit;
    EXPECT_EQ(nav->ActiveControl(), nullptr);   // not owned: forgotten when it goes
}

TEST_F(Navigator, DataButtonRaisesExitWithTheFocusedControlThenBeforeActive)
{
    Record();
    auto *edit = new QWidget(form.get());
    edit->setFocusPolicy(Qt::StrongFocus);
    form->show();
    QApplication::setActiveWindow(form.get());
    edit->setFocus();
    // Clicking the bar does not take the focus from the edit, so its exit is raised by hand with
    // the edit as sender. It comes before BeforeActive, giving a handler the chance to take over
    // what was typed.
    nav->OnExit = [this](QObject *sender) { log << QStringLiteral("exit %1").arg(sender ? sender->metaObject()->className() : "none"); };
    nav->ClickButton(tbbAdd);
    EXPECT_EQ(log, QStringList({"exit QWidget", "before 1", "done 1"}));
    // Without a dataset the refresh after the click leaves only Help and Close enabled.
    for (int i = 0; i < NavButtonCount; ++i)
        EXPECT_EQ(nav->Buttons(TButtonID(i))->isEnabled(), i == tbbHelp || i == tbbClose) << i;
}

// A disabled button is turned away before anything else happens, by click as well as by hot key;
// 120 is F9, the key of Add. Not even OnExit comes.
TEST_F(Navigator, ClickOnADisabledButtonRaisesNothing)
{
    Record();
    nav->OnExit = [this](QObject *) { log << "exit"; };
    nav->Buttons(tbbAdd)->setEnabled(false);
    nav->ClickButton(tbbAdd);
    nav->ProcessHotKey(120, Qt::NoModifier);
    EXPECT_TRUE(log.isEmpty());
}

// The enabling is remembered before the action and put back when it fails, so the bar looks as it
// did before the click. OnDone is still raised, and the exception then goes on to the caller.
TEST_F(Navigator, AFailingActionRestoresTheEnablingAndStillRaisesDone)
{
    Record();
    // Disabled by hand, so that restoring the earlier state can be told apart from simply enabling
    // everything.
    nav->Buttons(tbbOK)->setEnabled(false);
    nav->AfterActive = [](QObject *, TButtonID) { throw Exception(QStringLiteral("失敗")); };
    EXPECT_THROW(nav->ClickButton(tbbClose), Exception);
    EXPECT_EQ(log, QStringList({"done 13"}));
    EXPECT_TRUE(nav->Buttons(tbbAdd)->isEnabled());
    EXPECT_FALSE(nav->Buttons(tbbOK)->isEnabled());

    log.clear();
    nav->AfterActive = [](QObject *, TButtonID) { Abort(); };
    EXPECT_THROW(nav->ClickButton(tbbClose), EAbort);
    EXPECT_TRUE(log.isEmpty());   // the silent abort passes at once, without OnDone
}

TEST_F(Navigator, ARefusedBeforeActiveStillEndsWithDone)
{
    Record();
    // Replaces the handler set by Record(). Setting CanActive to false stops the action, yet
    // OnDone comes, so code that waits for the end of a click is not left waiting.
    nav->BeforeActive = [this](QObject *, TButtonID id, bool &CanActive) {
        log << QStringLiteral("before %1").arg(id);
        CanActive = false;
    };
    nav->ClickButton(tbbNext);
    EXPECT_EQ(log, QStringList({"before 9", "done 9"}));
}

// The event follows a change of mode, not the call: Browse is already set and the second Modify
// repeats the first, so three calls give one report.
TEST_F(Navigator, ModeChangesAreReportedOnceAndModifyDisablesTheMoves)
{
    std::vector<TDBMode> modes;
    nav->OnDBModeChange = [&](QObject *, TDBMode m) { modes.push_back(m); };
    nav->SetDBMode(dbmBrowse);
    nav->SetDBMode(dbmModify);
    nav->SetDBMode(dbmModify);
    EXPECT_EQ(modes, std::vector<TDBMode>{dbmModify});
    for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete})
        EXPECT_FALSE(nav->Buttons(id)->isEnabled()) << int(id);
    EXPECT_TRUE(nav->Buttons(tbbOK)->isEnabled());
}

// ---- pictures

TEST(NavGlyphs, FourteenTwoStatePicturesUnderTheirNames)
{
    for (int i = 0; i < NavButtonCount; ++i) {
        const QString name = THCoreNavigator::GlyphName(TButtonID(i));
        const QPixmap p = THCoreNavigator::BuiltInGlyph(name);
        // The normal picture and the disabled one stand side by side, 16 pixels each.
        EXPECT_EQ(p.size(), QSize(32, 16)) << name.toStdString();
        // the disabled half differs from the normal one
        EXPECT_NE(p.copy(0, 0, 16, 16).toImage(), p.copy(16, 0, 16, 16).toImage()) << name.toStdString();
    }
    EXPECT_FALSE(THCoreNavigator::BuiltInGlyph(QStringLiteral("bn_ok")).isNull());   // names ignore case
    // An unknown name gives a null pixmap and not an error.
    EXPECT_TRUE(THCoreNavigator::BuiltInGlyph(QStringLiteral("BN_None")).isNull());
}

TEST_F(Navigator, ImagesFeedTheGlyphsAndTheirRemovalBringsBackTheBuiltIns)
{
    auto list = std::make_unique<TImageList>();
    for (int i = 0; i < NavButtonCount; ++i) {
        QPixmap p(16, 16);
        // The list is indexed by button identifier, so each picture gets a red value of ten times
        // its number. OK is number 5 and must show 50.
        p.fill(QColor(i * 10, 0, 0));
        list->Add(p);
    }
    nav->SetImages(list.get());
    // A picture from the list has one state, while the built-in ones have two; the count has to
    // switch along with the source, or the button would cut the picture in half.
    EXPECT_EQ(nav->Buttons(tbbOK)->NumGlyphs(), 1);
    EXPECT_EQ(nav->Buttons(tbbOK)->Glyph().toImage().pixelColor(0, 0), QColor(50, 0, 0));

    form->show();   // changes reach a bar that has its window
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    list->Replace(tbbOK, blue);
    EXPECT_EQ(nav->Buttons(tbbOK)->Glyph().toImage().pixelColor(0, 0), QColor(Qt::blue));

    // The bar does not own the list. When the list is destroyed, the bar forgets the pointer and
    // returns to the built-in pictures with their two states.
    list.reset();
    EXPECT_EQ(nav->Images(), nullptr);
    EXPECT_EQ(nav->Buttons(tbbOK)->NumGlyphs(), 2);
    EXPECT_EQ(nav->Buttons(tbbOK)->Glyph().size(), QSize(32, 16));
}

TEST_F(Navigator, AReplacedListNoLongerReachesTheBar)
{
    TImageList first, second;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    first.Add(red);
    second.Add(red);
    form->show();
    nav->SetImages(&first);
    nav->SetImages(&second);
    QPixmap green(16, 16);
    green.fill(Qt::green);
    // Changes the list that is no longer in use. Help has picture 0 and must stay red, which shows
    // that the bar stopped listening to the first list when it got the second.
    first.Replace(0, green);
    EXPECT_EQ(nav->Buttons(tbbHelp)->Glyph().toImage().pixelColor(0, 0), QColor(Qt::red));
}

// ---- auto-repeat

// Waits (without asserting any duration) until the count reaches n or a generous limit passes.
void WaitFor(const int &count, int n)
{
    // At most 250 rounds of 20 ms, five seconds in all. qWait runs the event loop, without which
    // the repeat timer could not fire.
    for (int i = 0; i < 250 && count < n; ++i)
        QTest::qWait(20);
}

TEST_F(Navigator, HeldPriorRepeatsUntilReleased)
{
    Middle();
    int clicks = 0;
    nav->OnDone = [&](QObject *, TButtonID id) { clicks += id == tbbPrior; };
    form->show();
    nav->setFixedWidth(900);
    TSpeedButton *prior = nav->Buttons(tbbPrior);
    const QPoint centre = prior->rect().center();
    QTest::mousePress(prior, Qt::LeftButton, {}, centre);
    // The press alone does nothing; the clicks come from the timer while the button is held.
    EXPECT_EQ(clicks, 0);
    WaitFor(clicks, 2);
    EXPECT_GE(clicks, 2);
    QTest::mouseRelease(prior, Qt::LeftButton, {}, centre);
    // Read after the release, because the release can add a click of its own. Only what comes
    // later would be a repetition that failed to stop.
    const int afterRelease = clicks;
    QTest::qWait(300);
    EXPECT_EQ(clicks, afterRelease);   // the repetition ended with the release

    // A plain button clicks once, on release.
    int adds = 0;
    nav->OnDone = [&](QObject *, TButtonID id) { adds += id == tbbAdd; };
    nav->Buttons(tbbAdd)->setEnabled(true);
    QTest::mousePress(nav->Buttons(tbbAdd), Qt::LeftButton, {}, centre);
    // Long enough for a repeating button to have fired, so the zero shows that Add does not
    // repeat.
    QTest::qWait(500);
    EXPECT_EQ(adds, 0);
    QTest::mouseRelease(nav->Buttons(tbbAdd), Qt::LeftButton, {}, centre);
    EXPECT_EQ(adds, 1);
}

TEST_F(Navigator, AFailureInsideARepeatedClickStopsTheRepetition)
{
    Middle();
    int clicks = 0;
    // Throws from inside the click that the timer started. No caller in the test can catch it
    // there, so it has to end up in the error display, which the test dialogs record.
    nav->BeforeActive = [&](QObject *, TButtonID, bool &) {
        ++clicks;
        throw Exception(QStringLiteral("移動失敗"));
    };
    form->show();
    TSpeedButton *next = nav->Buttons(tbbNext);
    QTest::mousePress(next, Qt::LeftButton, {}, next->rect().center());
    WaitFor(clicks, 1);
    ASSERT_EQ(clicks, 1);
    // Time for further repetitions; had the timer gone on, the count would rise and the clerk
    // would get one error box after another.
    QTest::qWait(400);
    EXPECT_EQ(clicks, 1);   // no second repetition after the failure
    EXPECT_EQ(dialogs.Texts(), QStringList({"移動失敗"}));   // the error reached the display
    QTest::mouseRelease(next, Qt::LeftButton, {}, next->rect().center());
    EXPECT_EQ(clicks, 2);   // the release still gives its click
}

TEST_F(Navigator, EnablingFollowsTheDatasetState)
{
    Middle();
    // EnterQuery and CopyRecord are off the bar by default, but their enabling is kept up all the
    // same.
    for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete, tbbAdd, tbbModify, tbbEnterQuery,
                         tbbCopyRecord, tbbClose})
        EXPECT_TRUE(nav->Buttons(id)->isEnabled()) << int(id);
    for (TButtonID id : {tbbOK, tbbCancel, tbbExecQuery})
        EXPECT_FALSE(nav->Buttons(id)->isEnabled()) << int(id);

    // A dataset that went into edit state by itself switches the mode once.
    std::vector<TDBMode> modes;
    nav->OnDBModeChange = [&](QObject *, TDBMode m) { modes.push_back(m); };
    // Puts the dataset into edit state behind the bar's back. UpdateEditing() reads the state and
    // brings the mode into line, so OK becomes possible and Close does not.
    core.Query()->Edit();
    nav->UpdateEditing();
    EXPECT_EQ(modes, std::vector<TDBMode>{dbmModify});
    EXPECT_TRUE(nav->Buttons(tbbOK)->isEnabled());
    EXPECT_FALSE(nav->Buttons(tbbClose)->isEnabled());
}

// E is the bar's own enabled flag: a disabled window around the bar neither disables the buttons nor pins them
// disabled through the flags a failed action restores; the bar's own flag disables every button.
TEST_F(Navigator, EnablingReadsTheBarsOwnFlag)
{
    const TButtonID moves[] = {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete, tbbAdd, tbbModify, tbbEnterQuery,
                               tbbCopyRecord, tbbClose};
    Middle();
    // In Qt a child of a disabled window reports isEnabled() as false. A refresh that went by this
    // would switch every button off, and they would stay off when the window is enabled again.
    form->setEnabled(false);
    nav->UpdateNavigation();
    nav->UpdateEditing();
    form->setEnabled(true);
    for (TButtonID id : moves)
        EXPECT_TRUE(nav->Buttons(id)->isEnabled()) << int(id);

    // The same with a failing action: the flags remembered before the click must be the buttons'
    // own, or restoring them would turn the window's disabled state into theirs.
    form->setEnabled(false);
    nav->AfterActive = [](QObject *, TButtonID) { throw Exception(QStringLiteral("失敗")); };
    EXPECT_THROW(nav->ClickButton(tbbClose), Exception);
    form->setEnabled(true);
    for (TButtonID id : moves)
        EXPECT_TRUE(nav->Buttons(id)->isEnabled()) << int(id);

    // Here the bar itself is disabled, so the refresh disables every button explicitly. Enabling
    // the bar again does not bring them back; that takes another refresh.
    nav->setEnabled(false);
    nav->UpdateNavigation();
    nav->UpdateEditing();
    nav->setEnabled(true);
    for (TButtonID id : moves)
        EXPECT_FALSE(nav->Buttons(id)->isEnabled()) << int(id);
}

} // namespace
