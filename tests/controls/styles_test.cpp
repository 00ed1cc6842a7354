// Style sets, styles and links: which style paints which control, when painting happens, and who forgets whom.

#include <controls/styles.h>
#include <frame/exceptions.h>
#include <gui/helpers.h>

#include <common/printers.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace {

// A control with the three published properties a styled control has; it counts what the link writes.
class TProbe : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QFont Font READ font WRITE SetFont)
public:
    explicit TProbe(QWidget *parent = nullptr) : QWidget(parent) {}
    TStyleLink *StyleLink() const { return FStyleLink; }
    // Copies the given link's values into the control's own link instead of taking the pointer
    // over. FStyleLink therefore stays the same object for the life of the control, and pointers
    // to it, such as the fixture's Link, remain valid.
    void SetStyleLink(TStyleLink *v) { FStyleLink->Assign(v); }
    TColor Color() const { return FColor; }
    // A failing paint throws before anything is stored, so FColor and Paints still describe the
    // last paint that succeeded.
    void SetColor(TColor c)
    {
        if (FailOnPaint)
            throw std::runtime_error("cannot paint");
        FColor = c;
        ++Paints;
        SetControlColor(this, c);
    }
    void SetFont(const QFont &f) { setFont(f); }

    // Counts completed colour writes only. SetFont does not touch it, so one refresh of colour and
    // font together adds 1, not 2.
    int Paints = 0;
    bool FailOnPaint = false;

private:
    // Members initialise in declaration order, so the link is constructed while FColor has no
    // value yet.
    TStyleLink *FStyleLink = new TStyleLink(this);
    TColor FColor = clWindow;
};

// Gives each style its own colour and point size, so that a control painted from the wrong style
// shows it in both. The sizes leave out 12, the size of an untouched style, which would hide a
// missed write. Without an owner the caller must delete the set.
TStyleSet *MakeDistinctSet(QObject *owner = nullptr)
{
    auto *set = new TStyleSet(owner);
    set->Display()->SetColor(clInfoBk);
    set->MustKeyin()->SetColor(clAqua);
    set->None()->SetColor(clWhite);
    set->InQuery()->SetColor(clYellow);
    set->Code()->SetColor(clLime);
    set->Ignore()->SetColor(clBtnFace);
    const struct { TStyleCont *s; int size; } sizes[] = {
        {set->Display(), 9}, {set->MustKeyin(), 10}, {set->None(), 11},
        {set->InQuery(), 13}, {set->Code(), 15}, {set->Ignore(), 16}};
    for (const auto &r : sizes) {
        // Works on a copy and writes it back, so only the size changes and the family the style
        // already had is kept.
        QFont f = r.s->Font();
        f.setPointSize(r.size);
        r.s->SetFont(f);
    }
    return set;
}

class StyleLinkTest : public testing::Test
{
protected:
    // Declared before Control and so destroyed after it: when a test leaves the set in place, the
    // control's link goes first and signs off from a set that still exists.
    std::unique_ptr<TStyleSet> Set{MakeDistinctSet()};
    TProbe Control;
    TStyleLink *Link = Control.StyleLink();
};

struct TypeRow {
    const char *name;
    TControlType type;
    TColor color;
    int pointSize;
};

class StyleByType : public StyleLinkTest, public testing::WithParamInterface<TypeRow> {};

TEST_P(StyleByType, PaintsColourAndFontOfItsStyle)
{
    const TypeRow &r = GetParam();
    // The type is set while the link has no set, which paints nothing. The single paint then comes
    // from SetStyleSet and already uses the requested style.
    Link->SetControlType(r.type);
    Link->SetStyleSet(Set.get());
    EXPECT_EQ(Control.Color(), r.color);
    EXPECT_EQ(Control.font().pointSize(), r.pointSize);
    // Compared through ToQColor because some rows, such as clInfoBk and clBtnFace, are system
    // colours whose RGB value comes from the application palette.
    EXPECT_EQ(Control.palette().color(QPalette::Base), ToQColor(r.color));
    EXPECT_EQ(Set->Style(r.type)->Color(), r.color);
}

// The lambda turns the row name into the test suffix, for example .../Code, so names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, StyleByType, testing::Values(
    TypeRow{"None", ctNone, clWhite, 11}, TypeRow{"Display", ctDisplay, clInfoBk, 9},
    TypeRow{"MustKeyin", ctMustKeyin, clAqua, 10}, TypeRow{"Code", ctCode, clLime, 15},
    TypeRow{"Ignore", ctIgnore, clBtnFace, 16}, TypeRow{"InQuery", ctInQuery, clYellow, 13}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StyleLinkTest, FoundByNameAsTheFrameLooksForIt)
{
    EXPECT_EQ(qobject_cast<TStyleLink *>(GetPropObject(&Control, "StyleLink")), Link);
    QWidget plain;
    // A null answer has two meanings: here the widget has no such property, on the next line the
    // property exists but holds no set yet.
    EXPECT_EQ(GetPropObject(&plain, "StyleLink"), nullptr);
    EXPECT_EQ(GetPropObject(Link, "StyleSet"), nullptr);
    Link->SetStyleSet(Set.get());
    EXPECT_EQ(GetPropObject(Link, "StyleSet"), Set.get());
    EXPECT_EQ(GetPropObject(Set.get(), "MustKeyin"), Set->MustKeyin());
}

TEST_F(StyleLinkTest, OutOfRangeTypePaintsNothing)
{
    // The cast yields a value that has no style. Style() answers null for it, and the link must
    // cope with that null when the set is attached, leaving the control unpainted.
    Link->SetControlType(static_cast<TControlType>(6));
    Link->SetStyleSet(Set.get());
    EXPECT_EQ(Control.Paints, 0);
    EXPECT_EQ(Set->Style(static_cast<TControlType>(6)), nullptr);
}

TEST_F(StyleLinkTest, LinkWithoutSetNeverPaints)
{
    Link->SetControlType(ctMustKeyin);
    // Both calls change the type for real, so it is the missing set and not an equality check that
    // keeps Paints at 0.
    Link->SetControlType(ctDisplay);
    EXPECT_EQ(Control.Paints, 0);
    EXPECT_EQ(Control.Color(), clWindow);
    Link->SetStyleSet(Set.get());   // the set paints at once with the type it already has
    EXPECT_EQ(Control.Paints, 1);
    EXPECT_EQ(Control.Color(), clInfoBk);
}

TEST_F(StyleLinkTest, EqualValuesNeitherPaintNorRegisterAgain)
{
    Link->SetStyleSet(Set.get());
    ASSERT_EQ(Control.Paints, 1);
    // Same set again, then ctNone, which is the type a new link starts with. Neither call changes
    // anything, so both return without painting.
    Link->SetStyleSet(Set.get());
    Link->SetControlType(ctNone);
    EXPECT_EQ(Control.Paints, 1);
    // Links() is a list and could hold the same link twice. A double entry would paint the control
    // twice on each refresh.
    EXPECT_EQ(Set->Links().count(Link), 1);
    Link->SetControlType(ctMustKeyin);
    EXPECT_EQ(Control.Paints, 2);
    EXPECT_EQ(Control.Color(), clAqua);
}

TEST_F(StyleLinkTest, StyleColourRefreshesOnlyOnChangeFontAlways)
{
    TProbe other;
    Link->SetStyleSet(Set.get());
    other.StyleLink()->SetStyleSet(Set.get());
    other.StyleLink()->SetControlType(ctDisplay);
    // Attaching has painted Control once and other twice, the second time for its type change.
    // Clearing both counters lets the checks below count refreshes only.
    Control.Paints = other.Paints = 0;

    Set->None()->SetColor(clWhite);   // unchanged
    EXPECT_EQ(Control.Paints + other.Paints, 0);

    Set->None()->SetColor(clRed);     // every link repaints, whatever its type
    EXPECT_EQ(Control.Paints, 1);
    EXPECT_EQ(other.Paints, 1);
    EXPECT_EQ(Control.Color(), clRed);
    // Repainting goes by each link's own type: other is painted again, but with the Display
    // colour, not with the red of the None style.
    EXPECT_EQ(other.Color(), clInfoBk);

    // Neither control uses the Code style and the font is the one it already has, yet both
    // counters go from 1 to 2. SetFont has no equality check like the one in SetColor.
    Set->Code()->SetFont(Set->Code()->Font());   // equal font still refreshes everything
    EXPECT_EQ(Control.Paints, 2);
    EXPECT_EQ(other.Paints, 2);
}

// A widget takes any font attribute that was not explicitly set from its parent's font. The
// style's font here names only family and size, so handing it over as it is would let the form's
// bold and italic through.
TEST_F(StyleLinkTest, ControlTakesOverEveryFontAttribute)
{
    QWidget form;
    QFont bold(QStringLiteral("Serif"));
    bold.setBold(true);
    bold.setItalic(true);
    form.setFont(bold);
    Set->None()->SetFont(QFont(QStringLiteral("Monospace"), 11));   // a fresh font: plain, whatever the form has
    auto *edit = new TProbe(&form);
    edit->StyleLink()->SetStyleSet(Set.get());
    // The style's "not bold" must win, not leave the attribute to be inherited from the form.
    EXPECT_FALSE(edit->font().bold());
    EXPECT_FALSE(edit->font().italic());
    // Compared with what the style reports, not with a literal family name, so the result does not
    // hang on the fonts installed.
    EXPECT_EQ(edit->font().family(), Set->None()->Font().family());
    EXPECT_EQ(edit->font().pointSize(), 11);
}

TEST_F(StyleLinkTest, LinkMovedToAnotherSetIsForgottenByTheFirst)
{
    std::unique_ptr<TStyleSet> b(MakeDistinctSet());
    Link->SetStyleSet(Set.get());
    // Moving takes the link off the first set's list and puts it on the second's. If the first
    // kept it, both sets would paint the same control.
    Link->SetStyleSet(b.get());
    EXPECT_TRUE(Set->Links().isEmpty());
    EXPECT_EQ(b->Links(), QList<TStyleLink *>{Link});
    Control.Paints = 0;
    // The link has the default type ctNone, so this is the very style that would show if the first
    // set still reached the control.
    Set->None()->SetColor(clRed);
    EXPECT_EQ(Control.Paints, 0);
    b->None()->SetColor(clGreen);
    EXPECT_EQ(Control.Color(), clGreen);
    // Detaching by hand also clears the list, so b can be destroyed at the end of the test with no
    // link left on it.
    Link->SetStyleSet(nullptr);
    EXPECT_TRUE(b->Links().isEmpty());
}

TEST_F(StyleLinkTest, DestroyedSetIsDroppedAndLookKept)
{
    Link->SetControlType(ctMustKeyin);
    Link->SetStyleSet(Set.get());
    // Destroying the set must null the link's pointer but not touch the control: the colour
    // painted last, clAqua, stays.
    Set.reset();
    EXPECT_EQ(Link->StyleSet(), nullptr);
    EXPECT_EQ(Control.property("StyleLink").value<TStyleLink *>()->StyleSet(), nullptr);
    EXPECT_EQ(Control.Color(), clAqua);
    Link->SetControlType(ctDisplay);   // nothing left to paint with
    EXPECT_EQ(Control.Color(), clAqua);
}

TEST_F(StyleLinkTest, SetOwnedByAFormGoesWithIt)
{
    auto *form = new QWidget;
    auto *set = MakeDistinctSet(form);
    auto *edit = new TProbe(form);
    edit->StyleLink()->SetStyleSet(set);
    // Deleting a child takes it out of the form's child list, so deleting the form later does not
    // free it twice. The probe is still alive here and must already see a null set.
    delete set;   // the component is removed from the form
    EXPECT_EQ(edit->StyleLink()->StyleSet(), nullptr);
    delete form;
}

TEST_F(StyleLinkTest, DestroyedControlLeavesTheSet)
{
    auto *gone = new TProbe;
    gone->StyleLink()->SetStyleSet(Set.get());
    Link->SetStyleSet(Set.get());
    ASSERT_EQ(Set->Links().size(), 2);
    delete gone;
    EXPECT_EQ(Set->Links(), QList<TStyleLink *>{Link});
    Set->RefreshLinks();   // must not reach the dead link
    // One paint came from attaching and one from RefreshLinks.
    EXPECT_EQ(Control.Paints, 2);
}

// Links are painted in the order they were attached: first, second, Control. The exception from
// second ends the loop and is swallowed inside the set, so the caller of SetColor learns nothing
// of it.
TEST_F(StyleLinkTest, FailingControlStopsRefreshSilently)
{
    TProbe first, second;
    first.StyleLink()->SetStyleSet(Set.get());
    second.StyleLink()->SetStyleSet(Set.get());
    Link->SetStyleSet(Set.get());
    // Switched on only after attaching, because SetStyleSet paints at once and would meet the
    // failure there.
    second.FailOnPaint = true;
    EXPECT_NO_THROW(Set->None()->SetColor(clRed));
    EXPECT_EQ(Set->None()->Color(), clRed);   // the style keeps its new value
    EXPECT_EQ(first.Color(), clRed);          // painted before the failure
    EXPECT_EQ(Control.Color(), clWhite);      // registered after it: not reached
}

TEST_F(StyleLinkTest, AssignCopiesTypeAndSetAndAlwaysPaints)
{
    TProbe source;
    source.StyleLink()->SetControlType(ctMustKeyin);
    source.StyleLink()->SetStyleSet(Set.get());

    // Goes through the meta-object to the property's WRITE method, SetStyleLink, and so ends in
    // Assign.
    Control.setProperty("StyleLink", QVariant::fromValue(source.StyleLink()));   // as a form sets it
    EXPECT_EQ(Control.StyleLink(), Link);   // the control's own link, never replaced
    EXPECT_EQ(Link->ControlType(), ctMustKeyin);
    EXPECT_EQ(Link->StyleSet(), Set.get());
    // The count also fixes the order inside Assign: the type is copied while the link has no set
    // and paints nothing. Copying the set first would paint for the set, for the type and at the
    // end, 3 in all.
    EXPECT_EQ(Control.Paints, 2);   // once on taking over the set, once at the end
    EXPECT_EQ(Control.Color(), clAqua);

    Control.SetStyleLink(source.StyleLink());   // nothing differs: it still paints once
    EXPECT_EQ(Control.Paints, 3);
    EXPECT_EQ(Set->Links().count(Link), 1);
}

TEST_F(StyleLinkTest, AssignDoesNotCopyRemain)
{
    TProbe owner;
    // Both are stack objects tied to a control that outlives them. Declaring source after owner
    // makes it go first, so the parent does not try to delete it.
    TStyleIO source(&owner), target(&Control);
    source.SetRemain(true);
    source.RemainValue = 42;
    source.SetControlType(ctDisplay);
    target.Assign(&source);
    EXPECT_EQ(target.ControlType(), ctDisplay);
    // Only what a link has, type and set, travels with Assign. The Remain flag and its value stay
    // at the target's own defaults.
    EXPECT_FALSE(target.Remain());
    EXPECT_FALSE(target.RemainValue.isValid());
    Link->Assign(&source);   // a plain link takes a TStyleIO as a link
    EXPECT_EQ(Link->ControlType(), ctDisplay);
}

TEST_F(StyleLinkTest, AssignFromForeignObjectFailsAndChangesNothing)
{
    // A type other than the default, so a failed Assign that reset the link to ctNone would be
    // noticed.
    Link->SetControlType(ctCode);
    QObject foreign;
    EXPECT_THROW(Link->Assign(&foreign), EConvertError);
    EXPECT_THROW(Link->Assign(nullptr), EConvertError);
    EXPECT_EQ(Link->ControlType(), ctCode);
    // The check works in both directions: a style refuses a link just as a link refuses a plain
    // object, and null fails with the same exception type.
    EXPECT_THROW(Set->None()->Assign(Link), EConvertError);
    EXPECT_THROW(Set->None()->Assign(nullptr), EConvertError);
    EXPECT_EQ(Set->None()->Color(), clWhite);
    try {
        Set->None()->Assign(&foreign);
        // Without this line a call that does not throw would pass the test unnoticed.
        ADD_FAILURE() << "no assignment error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a QObject to a TStyleCont"));
    }
}

TEST_F(StyleLinkTest, StyleAssignCopiesWithoutRepaintingAndKeepsFontsApart)
{
    std::unique_ptr<TStyleSet> b(new TStyleSet);
    Link->SetStyleSet(b.get());
    Control.Paints = 0;
    // The published setter copies the values of another set's style into b's own. Unlike SetColor
    // and SetFont it does not refresh the links.
    b->SetNone(Set->MustKeyin());
    EXPECT_EQ(Control.Paints, 0);              // linked controls keep their old look
    EXPECT_EQ(Control.Color(), clWindow);
    EXPECT_EQ(b->None()->Color(), clAqua);
    EXPECT_EQ(b->None()->Font(), Set->MustKeyin()->Font());

    QFont f = Set->MustKeyin()->Font();
    f.setPointSize(30);
    Set->MustKeyin()->SetFont(f);
    EXPECT_EQ(b->None()->Font().pointSize(), 10);   // separate fonts
    // After a style has been assigned, linked controls take the new look only through an explicit
    // refresh like this one.
    b->RefreshLinks();
    EXPECT_EQ(Control.Color(), clAqua);
}

// QWidget has a property named font, but Qt's property names are case-sensitive, so it has neither
// Color nor Font. Writing a missing name with setProperty would add a dynamic property, hence the
// last check.
TEST(StyleApply, ControlWithoutPropertiesIsLeftAlone)
{
    TStyleSet set;
    set.None()->SetColor(clRed);
    QWidget plain;
    const QPalette before = plain.palette();
    const QFont font = plain.font();
    TStyleLink link(&plain);
    link.SetStyleSet(&set);
    EXPECT_EQ(plain.palette(), before);
    EXPECT_EQ(plain.font(), font);
    EXPECT_TRUE(plain.dynamicPropertyNames().isEmpty());   // no property invented on the way
}

TEST(StyleSetShape, DefaultsAndPublishedOrder)
{
    TStyleSet set;
    const QMetaObject *mo = set.metaObject();
    QStringList names;
    // Starting at propertyOffset skips inherited properties such as objectName, leaving those of
    // the set itself in declaration order.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        names << QString::fromLatin1(mo->property(i).name());
    EXPECT_EQ(names, (QStringList{"Display", "MustKeyin", "None", "InQuery", "Code", "Ignore"}));
    // An exact count: any further child object of the set would break this check.
    EXPECT_EQ(set.children().size(), 6);   // the styles, owned by the set
    for (TControlType t : {ctNone, ctDisplay, ctMustKeyin, ctCode, ctIgnore, ctInQuery}) {
        const TStyleCont *s = set.Style(t);
        EXPECT_EQ(s->Color(), clWindow);
        EXPECT_EQ(s->Font().family(), QStringLiteral("System"));
        EXPECT_EQ(s->Font().pointSize(), 12);
        EXPECT_FALSE(s->Font().bold() || s->Font().italic() || s->Font().underline() || s->Font().strikeOut());
        EXPECT_EQ(s->StyleSet(), &set);
    }
    QWidget w;
    TStyleLink link(&w);
    EXPECT_EQ(link.ControlType(), ctNone);
    EXPECT_EQ(link.StyleSet(), nullptr);
    EXPECT_EQ(link.parent(), &w);   // owned by its control
}

TEST(StyleSetShape, FrameworkPalette)
{
    TStyleSet set;
    // Fills an existing set in place. None keeps the clWindow it had by default, while its font
    // goes from System 12 to the same font as the others.
    SetFrameworkPalette(&set);
    const struct { TStyleCont *s; TColor c; } rows[] = {
        {set.Display(), clInfoBk}, {set.MustKeyin(), clAqua}, {set.None(), clWindow},
        {set.InQuery(), clYellow}, {set.Code(), clLime}, {set.Ignore(), clBtnFace}};
    for (const auto &r : rows) {
        EXPECT_EQ(r.s->Color(), r.c);
        EXPECT_EQ(r.s->Font().family(), QStringLiteral("細明體"));
        EXPECT_EQ(r.s->Font().pointSize(), 14);
        EXPECT_FALSE(r.s->Font().bold());
    }
}

TEST(StyleColors, StoredFormAndSystemColours)
{
    EXPECT_EQ(ToQColor(clAqua), QColor(0, 255, 255));
    EXPECT_EQ(ToQColor(clBlue), QColor(0, 0, 255));
    // The low byte is red: 0x123456 splits into red 0x56, green 0x34 and blue 0x12, and FromQColor
    // puts them back in the same places.
    EXPECT_EQ(ToQColor(0x123456), QColor(0x56, 0x34, 0x12));   // stored as BGR
    EXPECT_EQ(FromQColor(QColor(0x56, 0x34, 0x12)), 0x123456);
    EXPECT_LT(clWindow, 0);   // the high bit marks a system colour
    // System colours are looked up in the application palette, so the expected values are read
    // from there and hold under any theme.
    EXPECT_EQ(ToQColor(clWindow), QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(ToQColor(clBtnFace), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(ToQColor(clInfoBk), QGuiApplication::palette().color(QPalette::ToolTipBase));

    QLineEdit edit;
    SetControlColor(&edit, clYellow);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 0));
}

TEST(StyleColors, DisabledTextStaysReadableOnEveryStyleColour)
{
    // Silver is the code box's list; the others are the framework's palette.
    for (TColor color : {clSilver, clAqua, clYellow, clLime, clInfoBk, clBtnFace, clWindow}) {
        QComboBox combo;
        SetControlColor(&combo, color);
        const QPalette &p = combo.palette();
        const QColor back = ToQColor(color);
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) {
            const QColor text = p.color(QPalette::Disabled, role);
            // Compares brightness, not hue. Yellow has a grey value of (255*11 + 255*16) / 32 =
            // 215, so disabled text on it must be at 155 or darker.
            EXPECT_GE(std::abs(qGray(text.rgb()) - qGray(back.rgb())), 60)
                << "colour " << std::hex << color << " role " << role;
            EXPECT_NE(text, p.color(QPalette::Active, role));   // still visibly disabled
        }
    }
}

} // namespace

#include "styles_test.moc"
