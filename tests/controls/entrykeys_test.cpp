// Enter and the arrows between fields: which keys move the focus in which control, and that they are consumed.
#include "entryform.h"

#include <common/printers.h>
#include <common/testdialogs.h>
#include <controls/combos.h>
#include <controls/edits.h>
#include <controls/maskedits.h>
#include <controls/radiogroups.h>

#include <QRadioButton>

#include <functional>

namespace {

// A kind is a set-up, not a class: the two mask kinds share THMaskEdit and differ by the mask, and
// the two combo kinds share THComboBox and differ by the style.
enum class TKind { Edit, MaskEdit, MaskEditMasked, ComboDropDown, ComboDropDownList, RadioGroup };
// Stays means that the focus remains within the control; in a radio group it may still pass from
// one button to another.
enum class TGoes { Prev, Stays, Next };

struct TKeyRow {
    const char *name;
    TKind kind;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    TGoes goes;
};

class KeyMoves : public testing::TestWithParam<TKeyRow>
{
protected:
    void SetUp() override
    {
        FFirst = FForm.Add<THEdit>();
        // The middle control is built between the two edits because the order of adding is the tab
        // order: Prev must lead to FFirst and Next to FLast.
        switch (GetParam().kind) {
        case TKind::Edit: FMiddle = FForm.Add<THEdit>(); break;
        case TKind::MaskEdit: FMiddle = FForm.Add<THMaskEdit>(); break;
        case TKind::MaskEditMasked: {
            auto *m = FForm.Add<THMaskEdit>();
            m->SetEditMask(QStringLiteral("!999/99/00;0;_"));
            FMiddle = m;
            break;
        }
        case TKind::ComboDropDown:
        case TKind::ComboDropDownList: {
            auto *c = FForm.Add<THComboBox>();
            c->SetItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
            // The middle one of three items is chosen, so a key that the control keeps for itself
            // has an item to go to in either direction.
            c->SetItemIndex(1);
            if (GetParam().kind == TKind::ComboDropDownList)
                c->SetStyle(csDropDownList);
            FMiddle = c;
            break;
        }
        case TKind::RadioGroup: {
            auto *r = FForm.Add<THRadioGroup>(200, 80);
            r->SetItems({QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("不明")});
            // A chosen button is needed as well as a neighbour on both sides: MiddleFocus looks up
            // the button by ItemIndex.
            r->SetItemIndex(1);
            FMiddle = r;
            break;
        }
        }
        FLast = FForm.Add<THEdit>();
        FForm.Show();
        // Comes after Show, since the window must be active. The focus given to a radio group ends
        // up on its chosen button, not on the group itself.
        FMiddle->setFocus(Qt::TabFocusReason);
    }

    // The widget that holds the keyboard focus for the middle control (a radio group's chosen button).
    QWidget *MiddleFocus() const
    {
        // The cast fails for the other kinds, which hold the focus themselves.
        if (auto *r = qobject_cast<THRadioGroup *>(FMiddle))
            return r->Button(r->ItemIndex());
        return FMiddle;
    }

    TEntryForm FForm;
    THEdit *FFirst = nullptr;
    // Kept as a plain QWidget because the kinds have different classes; what is special to a class
    // is set up before the pointer is stored.
    QWidget *FMiddle = nullptr;
    THEdit *FLast = nullptr;
};

TEST_P(KeyMoves, FocusGoesWhereTheTableSays)
{
    const TKeyRow &row = GetParam();
    // Stops the test if the focus did not start in the middle control, because the key's effect
    // would then prove nothing.
    ASSERT_EQ(TEntryForm::Focus(), MiddleFocus());
    // The key goes to the widget with the focus, as a real key would. For a radio group that is a
    // button, so the row also tests that the button hands the key on.
    QTest::keyClick(TEntryForm::Focus(), row.key, row.mods);
    switch (row.goes) {
    case TGoes::Prev: EXPECT_EQ(TEntryForm::Focus(), FFirst); break;
    case TGoes::Next: EXPECT_EQ(TEntryForm::Focus(), FLast); break;
    case TGoes::Stays:
        EXPECT_NE(TEntryForm::Focus(), FFirst);
        EXPECT_NE(TEntryForm::Focus(), FLast);
        // Accepts the control or a child of it, such as another radio button. A focus that was
        // lost altogether is null and fails here, though it passes the two checks above.
        EXPECT_TRUE(TEntryForm::Focus() == FMiddle || FMiddle->isAncestorOf(TEntryForm::Focus()));
        break;
    }
}

constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kAlt = Qt::AltModifier;

// Each row sends one key with one set of modifiers. The same key can differ by kind: Shift+Up goes
// to the previous field from an edit but stays in a combo box, and plain Up leaves a drop-down
// combo but not a drop-down list. Return and the keypad's Enter are separate Qt keys, so both have
// a row.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyMoves,
    testing::Values(
        // Edits move on Enter and on the arrows whatever modifiers are held.
        TKeyRow{"EditEnter", TKind::Edit, Qt::Key_Return, kNone, TGoes::Next},
        TKeyRow{"EditKeypadEnter", TKind::Edit, Qt::Key_Enter, Qt::KeypadModifier, TGoes::Next},
        TKeyRow{"EditUp", TKind::Edit, Qt::Key_Up, kNone, TGoes::Prev},
        TKeyRow{"EditDown", TKind::Edit, Qt::Key_Down, kNone, TGoes::Next},
        TKeyRow{"EditShiftUp", TKind::Edit, Qt::Key_Up, kShift, TGoes::Prev},
        TKeyRow{"EditCtrlDown", TKind::Edit, Qt::Key_Down, kCtrl, TGoes::Next},
        TKeyRow{"EditAltUp", TKind::Edit, Qt::Key_Up, kAlt, TGoes::Prev},
        TKeyRow{"EditLeftStays", TKind::Edit, Qt::Key_Left, kNone, TGoes::Stays},
        TKeyRow{"MaskEditEnter", TKind::MaskEdit, Qt::Key_Return, kNone, TGoes::Next},
        TKeyRow{"MaskEditShiftUp", TKind::MaskEdit, Qt::Key_Up, kShift, TGoes::Prev},
        TKeyRow{"MaskedEnter", TKind::MaskEditMasked, Qt::Key_Return, kNone, TGoes::Next},
        TKeyRow{"MaskedUp", TKind::MaskEditMasked, Qt::Key_Up, kNone, TGoes::Prev},
        TKeyRow{"MaskedCtrlDown", TKind::MaskEditMasked, Qt::Key_Down, kCtrl, TGoes::Next},
        // Combo boxes move only in the drop-down style and only with no modifier.
        TKeyRow{"ComboEnter", TKind::ComboDropDown, Qt::Key_Return, kNone, TGoes::Next},
        TKeyRow{"ComboUp", TKind::ComboDropDown, Qt::Key_Up, kNone, TGoes::Prev},
        TKeyRow{"ComboDown", TKind::ComboDropDown, Qt::Key_Down, kNone, TGoes::Next},
        TKeyRow{"ComboShiftUpStays", TKind::ComboDropDown, Qt::Key_Up, kShift, TGoes::Stays},
        TKeyRow{"ComboCtrlDownStays", TKind::ComboDropDown, Qt::Key_Down, kCtrl, TGoes::Stays},
        TKeyRow{"ListUpStays", TKind::ComboDropDownList, Qt::Key_Up, kNone, TGoes::Stays},
        TKeyRow{"ListEnter", TKind::ComboDropDownList, Qt::Key_Return, kNone, TGoes::Next},
        // Radio groups: the buttons hand Up, Down and Enter to the group; with a modifier they stay inside.
        TKeyRow{"RadioEnter", TKind::RadioGroup, Qt::Key_Return, kNone, TGoes::Next},
        TKeyRow{"RadioUp", TKind::RadioGroup, Qt::Key_Up, kNone, TGoes::Prev},
        TKeyRow{"RadioDown", TKind::RadioGroup, Qt::Key_Down, kNone, TGoes::Next},
        TKeyRow{"RadioShiftUpStays", TKind::RadioGroup, Qt::Key_Up, kShift, TGoes::Stays},
        TKeyRow{"RadioRightStays", TKind::RadioGroup, Qt::Key_Right, kNone, TGoes::Stays}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- consumed keys and TabOnEnter

class EditKeys : public testing::Test
{
protected:
    void SetUp() override
    {
        FFirst = FForm.Add<THEdit>();
        FEdit = FForm.Add<THEdit>();
        FLast = FForm.Add<THEdit>();
        // Both handlers record what they get and leave it unchanged, so watching the keys does not
        // alter where they go.
        FEdit->OnKeyPress = [this](QObject *, QChar &k) { FPressed.append(k); };
        FEdit->OnKeyDown = [this](QObject *, int &k, Qt::KeyboardModifiers) { FDown.append(k); };
        FForm.Show();
        FEdit->setFocus();
    }

    TEntryForm FForm;
    THEdit *FFirst = nullptr, *FEdit = nullptr, *FLast = nullptr;
    QString FPressed;
    QList<int> FDown;
};

TEST_F(EditKeys, MovingKeysNeverReachTheEditsOwnEvents)
{
    QTest::keyClick(FEdit, Qt::Key_Return);
    EXPECT_EQ(TEntryForm::Focus(), FLast);
    EXPECT_TRUE(FPressed.isEmpty());
    // Return has moved the focus to FLast, so it is brought back before the next key.
    FEdit->setFocus();
    QTest::keyClick(FEdit, Qt::Key_Down);
    EXPECT_EQ(TEntryForm::Focus(), FLast);
    // The arrow is taken for the move before OnKeyDown is raised, unlike Enter, which is taken at
    // its character stage.
    EXPECT_FALSE(FDown.contains(Qt::Key_Down));
    // Enter is a key down before it is a character: OnKeyDown sees it.
    EXPECT_TRUE(FDown.contains(Qt::Key_Return));
}

TEST_F(EditKeys, WithoutTabOnEnterEveryKeyKeepsItsMeaning)
{
    FEdit->SetTabOnEnter(false);
    QTest::keyClick(FEdit, Qt::Key_Return);
    QTest::keyClick(FEdit, Qt::Key_Up);
    QTest::keyClick(FEdit, Qt::Key_Down);
    EXPECT_EQ(TEntryForm::Focus(), FEdit);
    // Of the three keys Return alone yields a character, so the record must be exactly one
    // carriage return. The arrows show up in the key-down list instead.
    EXPECT_EQ(FPressed, QString(QChar(13)));
    EXPECT_TRUE(FDown.contains(Qt::Key_Up));
    EXPECT_TRUE(FDown.contains(Qt::Key_Down));
}

TEST_F(EditKeys, KeyPressCanDiscardOrChangeACharacter)
{
    // A digit filter, as the entry window's number fields have.
    FEdit->OnKeyPress = [](QObject *, QChar &k) {
        // Backspace arrives here as character 8 and must be let through, or the filter would
        // swallow it and the deletion below would fail. From "1a9" the 1 passes, the a becomes
        // null and is dropped, and the 9 is turned into 8, giving "18".
        if (!(k.isDigit() || k == QChar(8)))
            k = QChar();
        else if (k == u'9')
            k = u'8';
    };
    QTest::keyClicks(FEdit, "1a9");
    EXPECT_EQ(FEdit->Text(), QStringLiteral("18"));
    QTest::keyClick(FEdit, Qt::Key_Backspace);
    EXPECT_EQ(FEdit->Text(), QStringLiteral("1"));
}

TEST(RadioGroupKeys, LeftAndRightMoveBetweenTheButtons)
{
    TEntryForm form;
    // Edits stand on both sides of the group, so a Left or Right that wrongly left it would have
    // somewhere to go.
    form.Add<THEdit>();
    auto *group = form.Add<THRadioGroup>(200, 60);
    // Two columns put the two buttons side by side, so Right leads from the first to the second.
    group->SetColumns(2);
    group->SetItems({QStringLiteral("是"), QStringLiteral("否")});
    int clicks = 0;
    group->OnClick = [&](QObject *) { ++clicks; };
    form.Add<THEdit>();
    form.Show();
    group->setFocus();
    // No item was chosen beforehand, so the group passes the focus to its first button.
    EXPECT_EQ(TEntryForm::Focus(), group->Button(0));
    QTest::keyClick(group->Button(0), Qt::Key_Right);
    EXPECT_EQ(TEntryForm::Focus(), group->Button(1));
    EXPECT_EQ(group->ItemIndex(), 1);
    // The arrow also chooses the button it reaches, which counts as one click. The counter was
    // attached before the group got the focus, so this shows too that taking the focus raised no
    // click.
    EXPECT_EQ(clicks, 1);
}

// A real message box takes the focus from the field; a focus move the program makes meanwhile (the window is
// inactive then) is the field's leaving when the window is active again: OnExit once, or a refusal that keeps
// the focus, asked once.
TEST(LeavingAfterABox, TheFocusMoveMadeBehindTheBoxLeavesTheField)
{
    using TMake = std::function<QWidget *(TEntryForm &, TValidEvent, TNotifyEvent)>;
    // Each entry builds one kind of field and attaches the two handlers to it, so the test body
    // below can treat them all as a QWidget.
    const std::pair<const char *, TMake> kinds[] = {
        {"edit", [](TEntryForm &f, TValidEvent valid, TNotifyEvent exit) -> QWidget * {
             auto *e = f.Add<THEdit>();
             e->OnValid = valid, e->OnExit = exit;
             return e;
         }},
        {"combo box", [](TEntryForm &f, TValidEvent valid, TNotifyEvent exit) -> QWidget * {
             auto *c = f.Add<THComboBox>();
             c->OnValid = valid, c->OnExit = exit;
             return c;
         }},
        {"radio group", [](TEntryForm &f, TValidEvent valid, TNotifyEvent exit) -> QWidget * {
             auto *g = f.Add<THRadioGroup>(160, 40);
             g->SetItems({"A", "B"});
             g->OnValid = valid, g->OnExit = exit;
             return g;
         }},
    };
    for (const auto &[name, make] : kinds)
        for (bool refuse : {false, true}) {
            // Names the kind and the outcome in a failure message, since all six combinations run
            // through the same checks.
            SCOPED_TRACE(std::string(name) + (refuse ? ", refused" : ", let go"));
            TTestDialogs dialogs;
            // The box has to be real here: a message that is merely recorded would not take the
            // focus from the field.
            dialogs.RealBoxes = true;
            TEntryForm form;
            int asked = 0, exits = 0;
            // A fresh field and fresh counters for each combination; the handler counts the
            // question and answers it according to refuse.
            QWidget *field = make(form, [&](QObject *, bool &canLeave) { ++asked, canLeave = !refuse; },
                                  [&](QObject *) { ++exits; });
            auto *other = form.Add<THEdit>();
            form.Show();
            field->setFocus(Qt::TabFocusReason);
            // Remembers the exact widget with the focus, which for a radio group is a button
            // inside it. After a refusal the focus must be back on this widget, not just somewhere
            // in the group.
            QWidget *had = QApplication::focusWidget();
            ASSERT_TRUE(had && (had == field || field->isAncestorOf(had)));
            Dialogs().Message(form.Window(), TMsgDlgType::mtInformation, QStringLiteral("請輸入"), mbOK);
            // The window is inactive at this moment, so the move is noted for later and the field
            // is not asked yet.
            other->setFocus();
            EXPECT_EQ(asked, 0);
            // Activation makes the pending move take effect, so the wait must come before the
            // counts are checked.
            QApplication::setActiveWindow(form.Window());
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.Window()));
            EXPECT_EQ(asked, 1);
            // OnExit belongs to a completed leaving: a refusal is asked once and raises none.
            EXPECT_EQ(exits, refuse ? 0 : 1);
            EXPECT_EQ(QApplication::focusWidget(), refuse ? had : static_cast<QWidget *>(other));
        }
}

} // namespace
