// The combo box, the radio group and the label: their additions beyond the platform's controls.
#include "entryform.h"

#include <common/printers.h>
#include <controls/combos.h>
#include <controls/edits.h>
#include <controls/labels.h>
#include <controls/radiogroups.h>
#include <controls/styles.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Counts the hooks a descendant gets.
class TCountingCombo : public THComboBox
{
public:
    using THComboBox::THComboBox;
    // Each counter rises by one per call of its hook, whichever way the state went, so a test can
    // tell a single notification from none or a repeated one.
    int ReadOnlyChanges = 0;
    int EnabledChanges = 0;

protected:
    void ReadOnlyChanged() override { ++ReadOnlyChanges; }
    void EnabledChanged() override { ++EnabledChanges; }
};

// SelectedValue pairs the chosen item with the value at the same index. With three items and two
// values, index 1 gives "2", while index 2 names a real item with no value beside it and must give
// an empty string, just as no selection does, rather than read past the end of the values.
TEST(ComboBox, SelectedValueNeedsAValueAtThatPosition)
{
    THComboBox c;
    c.SetItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    c.SetValues({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(c.SelectedValue(), QString());   // nothing selected
    c.SetItemIndex(1);
    EXPECT_EQ(c.SelectedValue(), QStringLiteral("2"));
    c.SetItemIndex(2);
    EXPECT_EQ(c.SelectedValue(), QString());
}

TEST(ComboBox, ReadOnlyFlagAndTextPart)
{
    TCountingCombo c;
    EXPECT_FALSE(c.ReadOnly());
    EXPECT_FALSE(c.lineEdit()->isReadOnly());
    c.SetReadOnly(true);
    EXPECT_TRUE(c.lineEdit()->isReadOnly());
    EXPECT_EQ(c.ReadOnlyChanges, 1);
    c.SetReadOnly(true);   // equal: nothing
    EXPECT_EQ(c.ReadOnlyChanges, 1);
    // The text part alone: the flag stays.
    c.SetEditReadOnly(false);
    EXPECT_TRUE(c.ReadOnly());
    EXPECT_FALSE(c.lineEdit()->isReadOnly());
    // The other direction: with the flag off, locking the text part by itself must not raise the
    // flag. Code that asks ReadOnly() and code that looks at the line edit can therefore get
    // different answers.
    c.SetReadOnly(false);
    c.SetEditReadOnly(true);
    EXPECT_FALSE(c.ReadOnly());
    // The flag is applied again when the text part is made anew.
    c.SetReadOnly(true);
    // The list-only style has no line edit, and going back to csDropDown creates a new one, which
    // Qt makes writable. Unless the flag is put on it again, the box would report ReadOnly() while
    // still taking typing.
    c.SetStyle(csDropDownList);
    c.SetStyle(csDropDown);
    EXPECT_TRUE(c.lineEdit()->isReadOnly());
    // One call in total: neither the construction nor the style changes above may have counted as
    // a change of the enabled state.
    c.setEnabled(false);
    EXPECT_EQ(c.EnabledChanges, 1);
}

// With the list-only style lineEdit() is null, so setting the flag has no text part to lock. The
// flag must still be stored and the hook called once in each direction, because a descendant may
// have other things to switch.
TEST(ComboBox, ReadOnlyWithoutATextPartStillTellsDescendants)
{
    TCountingCombo c;
    c.SetStyle(csDropDownList);
    ASSERT_EQ(c.lineEdit(), nullptr);
    c.SetReadOnly(true);
    EXPECT_TRUE(c.ReadOnly());
    EXPECT_EQ(c.ReadOnlyChanges, 1);
    c.SetReadOnly(false);
    EXPECT_EQ(c.ReadOnlyChanges, 2);
}

// Both ways of opening are tried while the flag is on, the Alt+Down key and a direct showPopup().
// Neither may show the list or fire OnDropDown. The same showPopup() then works once the flag is
// off, which shows that the flag was what held it back.
TEST(ComboBox, ReadOnlyCancelsTheDropDown)
{
    TEntryForm form;
    auto *c = form.Add<THComboBox>();
    c->SetItems({QStringLiteral("甲"), QStringLiteral("乙")});
    int drops = 0;
    c->OnDropDown = [&](QObject *sender) {
        EXPECT_EQ(sender, c);
        ++drops;
    };
    form.Show();
    c->SetReadOnly(true);
    QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
    c->showPopup();
    EXPECT_EQ(drops, 0);
    EXPECT_FALSE(c->view()->isVisible());
    c->SetReadOnly(false);
    c->showPopup();
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(c->view()->isVisible());
    c->hidePopup();
}

// The key goes to the list's view, since an open popup receives the keyboard. Down closes the list
// and moves the focus to the next control instead of walking through the items as a plain combo
// box would.
TEST(ComboBox, ArrowsInTheOpenListStillLeave)
{
    TEntryForm form;
    auto *c = form.Add<THComboBox>();
    c->SetItems({QStringLiteral("甲"), QStringLiteral("乙")});
    auto *next = form.Add<THEdit>();
    form.Show();
    c->setFocus();
    c->showPopup();
    ASSERT_TRUE(c->view()->isVisible());
    QTest::keyClick(c->view(), Qt::Key_Down);
    EXPECT_FALSE(c->view()->isVisible());
    EXPECT_EQ(TEntryForm::Focus(), next);
}

// The list is built on its first showing: a font given before then, or after, reaches the list and the
// box's measure as it does on the platform's own combo box.
TEST(ComboBox, AFontReachesTheListAndTheMeasureWhenTheListIsBuiltLate)
{
    // The size is given in pixels and is larger than usual, so that a measure still cached from
    // the old font gives a different hint.
    QFont big(QStringLiteral("細明體"));
    big.setPixelSize(24);
    for (const bool listFirst : {false, true}) {
        SCOPED_TRACE(listFirst ? "list built before the font" : "list built on showing");
        TEntryForm form;
        auto *c = form.Add<THComboBox>();
        auto *plain = form.Add<QComboBox>();
        // THComboBox has a text part by default, so the plain box needs one too or their size
        // hints could not be compared.
        plain->setEditable(true);
        // The cast gives both list elements one type, which a braced list in a range-for needs.
        // Both boxes get identical content and state.
        for (QComboBox *box : {static_cast<QComboBox *>(c), plain}) {
            box->addItems({QStringLiteral("甲乙丙丁戊"), QStringLiteral("乙")});
            // Qt selects the first item added to an empty combo box. Clearing that in both boxes
            // makes them start alike.
            box->setCurrentIndex(-1);
            (void)box->sizeHint();   // measured once in the old font
        }
        // Asking for the view builds the list now, so this pass gives the font to an existing
        // list; the other pass leaves the building to showPopup().
        if (listFirst)
            (void)c->view();
        c->setFont(big);
        plain->setFont(big);
        EXPECT_EQ(c->sizeHint(), plain->sizeHint());
        EXPECT_EQ(c->minimumSizeHint(), plain->minimumSizeHint());
        form.Show();
        c->showPopup();
        plain->showPopup();
        ASSERT_TRUE(c->view()->isVisible());
        EXPECT_EQ(c->view()->font(), plain->view()->font());
        EXPECT_EQ(c->view()->window()->size(), plain->view()->window()->size());
        EXPECT_EQ(c->view()->visualRect(c->model()->index(0, 0)).size(),
                  plain->view()->visualRect(plain->model()->index(0, 0)).size());
        c->hidePopup();
        plain->hidePopup();
    }
}

// One handler serves both halves through the allow flag. While it says no, Return and a click on
// another control both leave the focus where it was, and OnExit stays silent since nothing was
// left. Once it says yes, Tab moves on and OnExit fires exactly once.
TEST(ComboBox, RefusalKeepsTheFocus)
{
    TEntryForm form;
    auto *c = form.Add<THComboBox>();
    auto *next = form.Add<THEdit>();
    int exits = 0;
    bool allow = false;
    c->OnValid = [&](QObject *, bool &canLeave) { canLeave = allow; };
    c->OnExit = [&](QObject *) { ++exits; };
    form.Show();
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Return);
    EXPECT_EQ(TEntryForm::Focus(), c);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(TEntryForm::Focus(), c);
    EXPECT_EQ(exits, 0);
    allow = true;
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_EQ(TEntryForm::Focus(), next);
    EXPECT_EQ(exits, 1);
}

TEST(ComboBox, TextPartTakesCodePage950Only)
{
    TEntryForm form;
    auto *c = form.Add<THComboBox>();
    form.Show();
    c->setFocus();
    // The Hangul syllable has no place in code page 950 and is dropped by itself; its two
    // neighbours are kept, so the text is filtered rather than refused whole. The key typed
    // afterwards lands behind them.
    TEntryForm::Commit(c, QStringLiteral("甲한乙"));
    QTest::keyClicks(c, "x");
    EXPECT_EQ(c->Text(), QStringLiteral("甲乙x"));
}

// Typing completes from the items in the platform's way; a box made without completion keeps what was typed.
TEST(ComboBox, TypingCompletesUnlessMadeWithoutCompletion)
{
    const struct {
        TTextCompletion Completion;
        const char *Expected;
    } cases[] = {{TTextCompletion::Inline, "Apple"}, {TTextCompletion::None, "Ap"}};
    for (const auto &r : cases) {
        TEntryForm form;
        // The box is made directly because the completion is chosen in its constructor, so the
        // test also has to give it a place and a size.
        auto *c = new THComboBox(form.Window(), r.Completion);
        c->setGeometry(8, 8, 160, c->sizeHint().height());
        c->SetItems({QStringLiteral("Banana"), QStringLiteral("Apple")});
        form.Show();
        c->setFocus();
        QTest::keyClicks(c, "Ap");
        EXPECT_EQ(c->Text(), QString::fromLatin1(r.Expected)) << int(r.Completion);
    }
}

TEST(ComboBox, Defaults)
{
    THComboBox c;
    EXPECT_FALSE(c.UseDefaultIME());
    EXPECT_FALSE(c.ReadOnly());
    EXPECT_TRUE(c.Values().isEmpty());
    EXPECT_TRUE(c.TabOnEnter());
    EXPECT_FALSE(c.OnValid);
    EXPECT_EQ(c.Style(), csDropDown);
    EXPECT_NE(c.StyleLink(), nullptr);
}

// ---- radio group

TEST(RadioGroup, ButtonsInColumnsColumnByColumn)
{
    // Three items in two columns need two rows, rounded up. Item 2 therefore has 2 / 2 = 1 as its
    // column and 2 % 2 = 0 as its row. Positions are compared with each other, not with pixel
    // numbers, so font and style do not matter.
    TEntryForm form;
    auto *g = form.Add<THRadioGroup>(240, 90);
    g->SetColumns(2);
    g->SetItems({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
    form.Show();
    // Two rows: 一 and 二 in the first column, 三 at the top of the second.
    EXPECT_EQ(g->Button(0)->x(), g->Button(1)->x());
    EXPECT_LT(g->Button(0)->y(), g->Button(1)->y());
    EXPECT_GT(g->Button(2)->x(), g->Button(0)->x());
    EXPECT_EQ(g->Button(2)->y(), g->Button(0)->y());
}

TEST(RadioGroup, ChoosingFiresClickClearingDoesNot)
{
    THRadioGroup g;
    g.SetItems({QStringLiteral("是"), QStringLiteral("否")});
    int clicks = 0;
    g.OnClick = [&](QObject *) { ++clicks; };
    EXPECT_EQ(g.ItemIndex(), -1);
    // A choice made by the program fires OnClick as well, but only when the index really changes:
    // setting 1 again is silent, and so is clearing with -1.
    g.SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(g.Button(1)->isChecked());
    g.SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    g.SetItemIndex(-1);
    EXPECT_EQ(clicks, 1);
    // Qt refuses to uncheck the checked button of an exclusive group directly, so the buttons
    // themselves are looked at to prove that the clearing reached them.
    EXPECT_FALSE(g.Button(0)->isChecked());
    EXPECT_FALSE(g.Button(1)->isChecked());
}

TEST(RadioGroup, ValuesWithTheSameTextAreNotTouched)
{
    THRadioGroup g;
    int changes = 0;
    g.OnValuesChange = [&](QObject *) { ++changes; };
    g.SetValues({QStringLiteral("Y"), QStringLiteral("N")});
    EXPECT_EQ(changes, 1);
    g.SetValues({QStringLiteral("Y"), QStringLiteral("N")});
    EXPECT_EQ(changes, 1);
    g.SetValues({QStringLiteral("Y"), QStringLiteral("N"), QString()});   // one more empty line: other text
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(g.Values().size(), 3);
}

TEST(RadioGroup, ClickInTheGroupIsNoLeavingClickOutsideIs)
{
    TEntryForm form;
    auto *before = form.Add<THEdit>();
    auto *g = form.Add<THRadioGroup>(200, 60);
    g->SetColumns(2);
    g->SetItems({QStringLiteral("是"), QStringLiteral("否")});
    g->SetItemIndex(0);
    int asked = 0, exits = 0;
    g->OnValid = [&](QObject *, bool &canLeave) {
        ++asked;
        canLeave = false;
    };
    g->OnExit = [&](QObject *) { ++exits; };
    form.Show();
    g->setFocus();
    // The point lies 6 pixels from the left edge, on the indicator. The focus moves between two
    // buttons of one group, so OnValid must not be asked.
    QTest::mouseClick(g->Button(1), Qt::LeftButton, {}, QPoint(6, g->Button(1)->height() / 2));
    EXPECT_EQ(TEntryForm::Focus(), g->Button(1));
    EXPECT_EQ(g->ItemIndex(), 1);
    EXPECT_EQ(asked, 0);
    QTest::mouseClick(before, Qt::LeftButton);
    EXPECT_EQ(TEntryForm::Focus(), g->Button(1));
    QTest::keyClick(TEntryForm::Focus(), Qt::Key_Up);
    EXPECT_EQ(TEntryForm::Focus(), g->Button(1));
    // The outside click and the Up key each asked once and were refused; the move within the group
    // added nothing.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(exits, 0);
}

// ---- style links of the combo box, the radio group and the label

TEST(StyleLinks, EveryStyledControlTakesItsStyle)
{
    TStyleSet set;
    SetFrameworkPalette(&set);
    THLabel label;
    THRadioGroup group;
    THComboBox combo;
    THEdit edit;
    const struct {
        QWidget *w;
        TStyleLink *link;
        TControlType type;
    } rows[] = {{&label, label.StyleLink(), ctIgnore},
                {&group, group.StyleLink(), ctIgnore},
                {&combo, combo.StyleLink(), ctMustKeyin},
                {&edit, edit.StyleLink(), ctDisplay}};
    // The type is set before the set is attached, and the control must then carry the colour and
    // font that the set holds for that type. The colour is read as a property by name, so the four
    // unrelated classes can share one loop.
    for (const auto &r : rows) {
        r.link->SetControlType(r.type);
        r.link->SetStyleSet(&set);
        const TStyleCont *style = set.Style(r.type);
        EXPECT_EQ(r.w->property("Color").toInt(), style->Color()) << r.w->metaObject()->className();
        EXPECT_EQ(r.w->font().family(), style->Font().family());
        EXPECT_EQ(r.w->font().pointSize(), 14);
    }
    // Setting the property copies into the control's own link.
    TStyleLink other(nullptr);
    other.SetControlType(ctInQuery);
    TStyleLink *own = label.StyleLink();
    label.SetStyleLink(&other);
    // The pointer must stay the same, so code that holds a control's link keeps a valid one after
    // an assignment.
    EXPECT_EQ(label.StyleLink(), own);
    EXPECT_EQ(own->ControlType(), ctInQuery);
}

} // namespace

namespace {

TEST(Label, FollowsItsCaptionAndFont)
{
    THLabel label(QStringLiteral("樣品上是否有取樣者簽章"), nullptr);
    const int narrow = label.width();
    QFont f = label.font();
    f.setPointSize(f.pointSize() * 2);
    label.setFont(f);
    EXPECT_GT(label.width(), narrow);
    EXPECT_EQ(label.size(), label.sizeHint());
    const int wide = label.width();
    // From here the width is frozen. The much shorter caption would otherwise shrink the label, so
    // an unchanged width proves that the automatic sizing is off.
    label.SetAutoSize(false);
    label.SetCaption(QStringLiteral("短"));
    EXPECT_EQ(label.width(), wide);
}

} // namespace
