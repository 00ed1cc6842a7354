#include "styles.h"

#include <frame/exceptions.h>
#include <gui/helpers.h>

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace {

QString ClassNameOf(const QObject *o)
{
    return o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("nil");
}

[[noreturn]] void AssignError(const QObject *source, const QObject *target)
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassNameOf(source), ClassNameOf(target)));
}

// Every attribute counts as set, so a control's font takes over all of them rather than inheriting some.
QFont Complete(QFont f)
{
    f.setResolveMask(QFont::AllPropertiesResolved);
    return f;
}

QPalette::ColorRole SystemRole(int index, QPalette::ColorGroup &group)
{
    group = QPalette::Active;
    switch (index) {
    case 5: return QPalette::Base;                          // clWindow
    case 6: case 21: return QPalette::Shadow;               // clWindowFrame, cl3DDkShadow
    case 7: return QPalette::WindowText;                    // clMenuText
    case 8: return QPalette::Text;                          // clWindowText
    case 9: return QPalette::HighlightedText;               // clCaptionText
    case 2: case 13: return QPalette::Highlight;            // clActiveCaption, clHighlight
    case 14: return QPalette::HighlightedText;              // clHighlightText
    case 15: return QPalette::Button;                       // clBtnFace
    case 16: return QPalette::Mid;                          // clBtnShadow
    case 17: group = QPalette::Disabled; return QPalette::Text;   // clGrayText
    case 18: return QPalette::ButtonText;                   // clBtnText
    case 20: return QPalette::Light;                        // clBtnHighlight
    case 22: return QPalette::Midlight;                     // cl3DLight
    case 23: return QPalette::ToolTipText;                  // clInfoText
    case 24: return QPalette::ToolTipBase;                  // clInfoBk
    case 1: case 12: return QPalette::Dark;                 // clBackground, clAppWorkSpace
    default: return QPalette::Window;                       // menus, borders, captions, scroll bars
    }
}

} // namespace

QColor ToQColor(TColor color)
{
    const auto u = static_cast<std::uint32_t>(color);
    if ((u & 0xFF000000u) == 0xFF000000u) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = SystemRole(int(u & 0xFFu), group);
        return QGuiApplication::palette().color(group, role);
    }
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

TColor FromQColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return TColor(std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16));
}

void SetControlColor(QWidget *control, TColor color)
{
    if (!control)
        return;
    const QColor c = ToQColor(color);
    QPalette p = control->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
        p.setColor(role, c);
    // A disabled control greys its text halfway towards its own background; the toolkit's fixed light grey
    // vanishes on silver, aqua or yellow.
    const auto halfway = [&c](const QColor &text) {
        const QColor t = text.toRgb();
        return QColor((t.red() + c.red()) / 2, (t.green() + c.green()) / 2, (t.blue() + c.blue()) / 2);
    };
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, halfway(p.color(QPalette::Active, role)));
    control->setPalette(p);
}

// ---- TStyleCont

TStyleCont::TStyleCont(TStyleSet *owner)
    : QObject(owner), FOwner(owner)
{
    QFont f(QStringLiteral("System"));
    f.setPointSize(12);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    FFont = Complete(f);
}

TStyleCont::~TStyleCont() = default;

void TStyleCont::SetFont(const QFont &font)
{
    FFont = Complete(font);
    if (FOwner)
        FOwner->RefreshLinks();
}

void TStyleCont::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    if (FOwner)
        FOwner->RefreshLinks();
}

void TStyleCont::Assign(const QObject *source)
{
    const auto *src = qobject_cast<const TStyleCont *>(source);
    if (!src)
        AssignError(source, this);
    FColor = src->FColor;
    FFont = src->FFont;   // QFont copies by value: the two styles keep separate fonts
}

void TStyleCont::ApplyTo(QObject *control) const
{
    if (!control)
        return;
    // Both helpers leave a control alone that does not publish the name (or publishes it with another kind).
    SetPropByVariant(control, "Color", QVariant(int(FColor)));
    AssignPropObject(control, "Font", FFont);
}

// ---- TStyleSet

TStyleSet::TStyleSet(QObject *owner)
    : QObject(owner)
{
    FDisplay = new TStyleCont(this);
    FMustKeyin = new TStyleCont(this);
    FNone = new TStyleCont(this);
    FInQuery = new TStyleCont(this);
    FCode = new TStyleCont(this);
    FIgnore = new TStyleCont(this);
}

TStyleSet::~TStyleSet()
{
    // The links see this set vanish through their QPointer; nothing is painted from here on.
    FLinks.clear();
}

TStyleCont *TStyleSet::Style(TControlType type) const
{
    switch (type) {
    case ctNone: return FNone;
    case ctDisplay: return FDisplay;
    case ctMustKeyin: return FMustKeyin;
    case ctCode: return FCode;
    case ctIgnore: return FIgnore;
    case ctInQuery: return FInQuery;
    }
    return nullptr;
}

void TStyleSet::AddLink(TStyleLink *link)
{
    if (link)
        FLinks.append(link);
}

void TStyleSet::RemoveLink(TStyleLink *link)
{
    FLinks.removeOne(link);
}

void TStyleSet::RefreshLinks()
{
    const qsizetype count = FLinks.size();
    try {
        for (qsizetype i = 0; i < count; ++i) {
            // A handler may have shortened the list meanwhile; the round ends there like any other failure.
            if (i >= FLinks.size())
                return;
            FLinks.at(i)->ApplyStyle();
        }
    } catch (...) {
        // A control that cannot be painted must not stop the style change itself.
    }
}

void SetFrameworkPalette(TStyleSet *set)
{
    if (!set)
        return;
    const QString family = QStringLiteral("細明體");
    const struct { TStyleCont *style; TColor color; } palette[] = {
        {set->Display(), clInfoBk}, {set->MustKeyin(), clAqua}, {set->None(), clWindow},
        {set->InQuery(), clYellow}, {set->Code(), clLime},      {set->Ignore(), clBtnFace},
    };
    for (const auto &p : palette) {
        QFont f = p.style->Font();
        f.setFamily(family);
        f.setPointSize(14);
        p.style->SetFont(f);
        p.style->SetColor(p.color);
    }
}

// ---- TStyleLink

TStyleLink::TStyleLink(QObject *control)
    : QObject(control), FControl(control)
{
}

TStyleLink::~TStyleLink()
{
    if (FStyleSet)
        FStyleSet->RemoveLink(this);
}

void TStyleLink::SetStyleSet(TStyleSet *set)
{
    if (set == FStyleSet)
        return;
    if (FStyleSet)
        FStyleSet->RemoveLink(this);
    FStyleSet = set;
    if (set)
        set->AddLink(this);
    if (FStyleSet)
        ApplyStyle();
}

void TStyleLink::SetControlType(TControlType type)
{
    if (type == FControlType)
        return;
    FControlType = type;
    ApplyStyle();
}

void TStyleLink::Assign(const QObject *source)
{
    const auto *src = qobject_cast<const TStyleLink *>(source);
    if (!src)
        AssignError(source, this);
    FControlType = src->FControlType;
    SetStyleSet(src->StyleSet());
    ApplyStyle();
}

void TStyleLink::ApplyStyle()
{
    if (!FStyleSet)
        return;
    if (const TStyleCont *style = FStyleSet->Style(FControlType))
        style->ApplyTo(FControl);
}
