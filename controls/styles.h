#pragma once
// Style sets: every entry control is painted by its role (its control type), from one style set per window.
//
// A styled control owns a TStyleLink (through TStyleLinkOwner) and publishes three properties; the link finds
// them by name:
//
//     class THCoreEdit : public THCustomEdit, public TStyleLinkOwner {
//         Q_OBJECT
//         Q_PROPERTY(TStyleLink *StyleLink READ StyleLink WRITE SetStyleLink)
//         Q_PROPERTY(TColor Color READ Color WRITE SetColor)      // an integer type; SetControlColor paints it
//         Q_PROPERTY(QFont Font READ font WRITE setFont)
//     public:
//         explicit THCoreEdit(QWidget *parent = nullptr) : THCustomEdit(parent), TStyleLinkOwner(this) {}
//     };
//
// A control without "Color" or "Font" keeps its own colour or font. The link drops its style set by itself
// when the set is destroyed.

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <cstdint>

class QWidget;
class TStyleSet;
class TStyleLink;

// A colour as the forms store it: 0x00BBGGRR, or a system colour with the high byte 0xFF and its index below.
using TColor = std::int32_t;

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// The colour as painted now: system colours come from the application's palette.
QColor ToQColor(TColor color);
// An RGB colour in the stored form (never a system colour).
TColor FromQColor(const QColor &color);

// Paints a control's background in the colour: the text-field, window and button roles of its palette, which
// its children inherit. Controls whose background Qt does not fill by itself (labels, group boxes) also need
// setAutoFillBackground(true).
void SetControlColor(QWidget *control, TColor color);

// The role of a control on its form; each selects one style of a set.
enum TControlType : std::uint8_t { ctNone, ctDisplay, ctMustKeyin, ctCode, ctIgnore, ctInQuery };

// One style: a font and a background colour. Owned by its set, which it tells of every change.
class TStyleCont : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
public:
    explicit TStyleCont(TStyleSet *owner);
    ~TStyleCont() override;

    const QFont &Font() const { return FFont; }
    // Takes over every attribute and repaints the set's links, even when nothing changed.
    void SetFont(const QFont &font);
    TColor Color() const { return FColor; }
    // Repaints the set's links only when the colour changes.
    void SetColor(TColor color);
    TStyleSet *StyleSet() const { return FOwner; }

    // Copies colour and font from another style without telling the set; anything else raises EConvertError.
    void Assign(const QObject *source);
    // Writes this style into the control's "Color" and "Font" properties, where it has them.
    void ApplyTo(QObject *control) const;

private:
    TStyleSet *const FOwner;   // the parent; lives longer than this style
    QFont FFont;
    TColor FColor = clWindow;
};

// One style per control type, and the links it paints. The set owns its styles, not its links.
class TStyleSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TStyleCont *Display READ Display WRITE SetDisplay)
    Q_PROPERTY(TStyleCont *MustKeyin READ MustKeyin WRITE SetMustKeyin)
    Q_PROPERTY(TStyleCont *None READ None WRITE SetNone)
    Q_PROPERTY(TStyleCont *InQuery READ InQuery WRITE SetInQuery)
    Q_PROPERTY(TStyleCont *Code READ Code WRITE SetCode)
    Q_PROPERTY(TStyleCont *Ignore READ Ignore WRITE SetIgnore)
public:
    explicit TStyleSet(QObject *owner = nullptr);
    ~TStyleSet() override;

    TStyleCont *Display() const { return FDisplay; }
    TStyleCont *MustKeyin() const { return FMustKeyin; }
    TStyleCont *None() const { return FNone; }
    TStyleCont *InQuery() const { return FInQuery; }
    TStyleCont *Code() const { return FCode; }
    TStyleCont *Ignore() const { return FIgnore; }
    // The setters copy into the set's own style; its style objects are never replaced.
    void SetDisplay(const TStyleCont *v) { FDisplay->Assign(v); }
    void SetMustKeyin(const TStyleCont *v) { FMustKeyin->Assign(v); }
    void SetNone(const TStyleCont *v) { FNone->Assign(v); }
    void SetInQuery(const TStyleCont *v) { FInQuery->Assign(v); }
    void SetCode(const TStyleCont *v) { FCode->Assign(v); }
    void SetIgnore(const TStyleCont *v) { FIgnore->Assign(v); }

    // The style a control type selects; nullptr for a value outside the enumeration.
    TStyleCont *Style(TControlType type) const;

    const QList<TStyleLink *> &Links() const { return FLinks; }
    void AddLink(TStyleLink *link);      // appends; nullptr is ignored, duplicates are not checked
    void RemoveLink(TStyleLink *link);   // the first occurrence only
    // Repaints every link in registration order; an error stops the round silently.
    void RefreshLinks();

private:
    QList<TStyleLink *> FLinks;
    TStyleCont *FDisplay = nullptr;
    TStyleCont *FMustKeyin = nullptr;
    TStyleCont *FNone = nullptr;
    TStyleCont *FInQuery = nullptr;
    TStyleCont *FCode = nullptr;
    TStyleCont *FIgnore = nullptr;
};

// Puts the framework's palette into a set: 細明體 14 points for all, and one background colour per style.
void SetFrameworkPalette(TStyleSet *set);

// A control's role and the set that paints it. Owned by (a child of) the control it paints.
class TStyleLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TStyleSet *StyleSet READ StyleSet WRITE SetStyleSet)
    Q_PROPERTY(TControlType ControlType READ ControlType WRITE SetControlType)
public:
    explicit TStyleLink(QObject *control);
    ~TStyleLink() override;   // leaves its set, so the set never holds a dead link

    QObject *Control() const { return FControl; }
    TStyleSet *StyleSet() const { return FStyleSet; }
    // Moves the link from its old set to the new one and paints it; the same set does nothing.
    void SetStyleSet(TStyleSet *set);
    TControlType ControlType() const { return FControlType; }
    // Paints on a change only.
    void SetControlType(TControlType type);

    // Copies type and set from another link (not Remain) and always paints; anything else raises EConvertError.
    virtual void Assign(const QObject *source);
    // Paints the control with the style of its type; without a set nothing happens.
    void ApplyStyle();

private:
    QPointer<QObject> FControl;
    QPointer<TStyleSet> FStyleSet;   // not owned: empty once the set is destroyed
    TControlType FControlType = ctNone;
};

// The link of the data-bound edits: it also remembers a value to carry into the next new record.
class TStyleIO : public TStyleLink
{
    Q_OBJECT
    Q_PROPERTY(bool Remain READ Remain WRITE SetRemain)
public:
    explicit TStyleIO(QObject *control) : TStyleLink(control) {}

    bool Remain() const { return FRemain; }
    void SetRemain(bool v) { FRemain = v; }
    QVariant RemainValue;

private:
    bool FRemain = false;
};

// The style link of a styled control: made as the control's child with the control, assigned into and never
// replaced. A control derives from it after its widget base and publishes it as "StyleLink".
class TStyleLinkOwner
{
public:
    TStyleLink *StyleLink() const { return FStyleLink; }
    // Copies into the control's own link; the link object is never replaced.
    void SetStyleLink(const TStyleLink *v) { FStyleLink->Assign(v); }

protected:
    explicit TStyleLinkOwner(QObject *control) : FStyleLink(new TStyleLink(control)) {}
    // A control whose link is of a derived type (TStyleIO) makes it itself, with the control as its target.
    explicit TStyleLinkOwner(TStyleLink *link) : FStyleLink(link) {}
    ~TStyleLinkOwner() = default;
    TStyleLinkOwner(const TStyleLinkOwner &) = delete;
    TStyleLinkOwner &operator=(const TStyleLinkOwner &) = delete;

private:
    TStyleLink *const FStyleLink;   // a child of the control, which deletes it
};
