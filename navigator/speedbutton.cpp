/*
 * Draws a push button from a glyph and a caption and turns mouse input into calls of OnClick. A
 * left press sets FPressed and, with auto-repeat on, starts a timer; moves update FInside, and a
 * release over the button ends the press and clicks. Both the release and the timer go through
 * Click, which checks the enabled state again. StopRepeat is the common way out of a press,
 * whether it ends by release, by disabling or by losing the mouse to another widget.
 */
#include "speedbutton.h"

#include <frame/exceptions.h>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace {
constexpr int kSpacing = 4;   // between glyph and caption
}

// Refusing focus leaves it in the control being edited when the button is clicked, so the bar can
// still find that control and commit its value.
TSpeedButton::TSpeedButton(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TSpeedButton::SetCaption(const QString &caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    update();
}

void TSpeedButton::SetGlyph(const QPixmap &glyph)
{
    FGlyph = glyph;
    update();
}

void TSpeedButton::SetNumGlyphs(int n)
{
    // The lower bound of 1 also protects CurrentGlyph, which divides the picture's width by this
    // number.
    FNumGlyphs = qBound(1, n, 4);
    update();
}

void TSpeedButton::SetLayout(TButtonLayout layout)
{
    FLayout = layout;
    update();
}

void TSpeedButton::SetFlat(bool flat)
{
    FFlat = flat;
    update();
}

void TSpeedButton::Click()
{
    if (isEnabled() && OnClick)
        OnClick(this);
}

// The glyph is a strip of equally wide pictures, the normal one first and the disabled one second.
// A 32-pixel strip with two pictures gives w = 16, and the disabled picture is copied from x = 16.
// With a single picture the style generates the disabled look from it.
QPixmap TSpeedButton::CurrentGlyph() const
{
    if (FGlyph.isNull())
        return {};
    const int w = FGlyph.width() / FNumGlyphs;
    if (!isEnabled()) {
        if (FNumGlyphs >= 2)
            return FGlyph.copy(w, 0, w, FGlyph.height());
        QStyleOption opt;
        opt.initFrom(this);
        return style()->generatedIconPixmap(QIcon::Disabled, FGlyph.copy(0, 0, w, FGlyph.height()), &opt);
    }
    return FGlyph.copy(0, 0, w, FGlyph.height());
}

// Adds 8 pixels of width and 6 of height around the content. A 16x16 glyph left of a 40x14 caption
// needs 40 + 16 + 4 + 8 = 68 by 16 + 6 = 22.
QSize TSpeedButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, FCaption);
    const QPixmap glyph = CurrentGlyph();
    int w = text.width(), h = text.height();
    if (!glyph.isNull()) {
        if (FLayout == blGlyphLeft || FLayout == blGlyphRight) {
            w += glyph.width() + (FCaption.isEmpty() ? 0 : kSpacing);
            h = qMax(h, glyph.height());
        } else {
            h += glyph.height() + (FCaption.isEmpty() ? 0 : kSpacing);
            w = qMax(w, glyph.width());
        }
    }
    return {w + 8, h + 6};
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    Guarded(this, [&] {
        QPainter p(this);
        const bool down = IsDown();
        // A flat button gets a panel only while it is down or hovered and enabled; otherwise just
        // its content is painted.
        if (!FFlat || down || (FHover && isEnabled())) {
            QStyleOptionToolButton opt;
            opt.initFrom(this);
            opt.rect = rect();
            opt.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
            if (FFlat)
                opt.state |= QStyle::State_AutoRaise;
            if (FHover && isEnabled())
                opt.state |= QStyle::State_MouseOver;
            style()->drawPrimitive(FFlat ? QStyle::PE_PanelButtonTool : QStyle::PE_PanelButtonBevel, &opt, &p, this);
        }

        // The glyph and caption are centred as one block, the glyph on the side the layout names.
        const QPixmap glyph = CurrentGlyph();
        // Pixmap sizes are in device pixels, so dividing by the pixel ratio brings the glyph into
        // the same logical units as the text.
        const QSize gs = glyph.isNull() ? QSize(0, 0) : glyph.size() / glyph.devicePixelRatio();
        const QSize ts = FCaption.isEmpty() ? QSize(0, 0) : fontMetrics().size(Qt::TextSingleLine, FCaption);
        const int gap = (!glyph.isNull() && !FCaption.isEmpty()) ? kSpacing : 0;
        const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
        // On a 90x25 button, a 16x16 glyph and a 40x14 caption in blGlyphLeft form a 60x16 block.
        // It starts at x = (90 - 60) / 2 = 15 and y = 4, and the text follows at 15 + 16 + 4 = 35.
        const QSize block = horizontal ? QSize(gs.width() + gap + ts.width(), qMax(gs.height(), ts.height()))
                                       : QSize(qMax(gs.width(), ts.width()), gs.height() + gap + ts.height());
        // A block wider than the button keeps its start in view rather than losing both ends.
        QPoint origin(qMax(2, (width() - block.width()) / 2), (height() - block.height()) / 2);
        if (down)
            origin += QPoint(1, 1);
        QRect glyphRect, textRect;
        switch (FLayout) {
        case blGlyphLeft:
            glyphRect = QRect(origin.x(), origin.y() + (block.height() - gs.height()) / 2, gs.width(), gs.height());
            textRect = QRect(origin.x() + gs.width() + gap, origin.y(), ts.width(), block.height());
            break;
        case blGlyphRight:
            textRect = QRect(origin.x(), origin.y(), ts.width(), block.height());
            glyphRect = QRect(origin.x() + ts.width() + gap, origin.y() + (block.height() - gs.height()) / 2,
                              gs.width(), gs.height());
            break;
        case blGlyphTop:
            glyphRect = QRect(origin.x() + (block.width() - gs.width()) / 2, origin.y(), gs.width(), gs.height());
            textRect = QRect(origin.x(), origin.y() + gs.height() + gap, block.width(), ts.height());
            break;
        case blGlyphBottom:
            textRect = QRect(origin.x(), origin.y(), block.width(), ts.height());
            glyphRect = QRect(origin.x() + (block.width() - gs.width()) / 2, origin.y() + ts.height() + gap,
                              gs.width(), gs.height());
            break;
        }
        if (!glyph.isNull())
            p.drawPixmap(glyphRect.topLeft(), glyph);
        if (!FCaption.isEmpty()) {
            p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
            p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, FCaption);
        }
    });
}

void TSpeedButton::mousePressEvent(QMouseEvent *event)
{
    Guarded(this, [&] {
        // Ignoring the event lets Qt offer it to the parent widget.
        if (event->button() != Qt::LeftButton || !isEnabled()) {
            event->ignore();
            return;
        }
        FPressed = true;
        FInside = true;
        update();
        if (FAutoRepeat)
            FRepeat.start(RepeatDelay, this);
    });
}

void TSpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    Guarded(this, [&] {
        if (!FPressed)
            return;
        // Qt keeps sending moves to the pressed widget even outside its bounds, so dragging off
        // and back is tracked without ending the press.
        const bool inside = rect().contains(event->position().toPoint());
        if (inside != FInside) {
            FInside = inside;
            update();
        }
    });
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    Guarded(this, [&] {
        if (event->button() != Qt::LeftButton || !FPressed)
            return;
        const bool over = rect().contains(event->position().toPoint());
        // The press is cleared before the click so that neither the timer nor the pressed state
        // outlasts it while the handler runs. With auto-repeat, the release still adds one click
        // after the repeated ones.
        StopRepeat();
        if (over)
            Click();
    });
}

void TSpeedButton::timerEvent(QTimerEvent *event)
{
    Guarded(this, [&] {
        if (event->timerId() != FRepeat.timerId()) {
            QWidget::timerEvent(event);
            return;
        }
        // Repeats only while the press lasts over the button and the button holds the mouse.
        if (!FPressed || !isEnabled() || (QWidget::mouseGrabber() && QWidget::mouseGrabber() != this)) {
            StopRepeat();
            return;
        }
        // Restarting before Click changes the wait from RepeatDelay to RepeatInterval. It also
        // lets a stop made during the click hold, as when the handler disables the button.
        FRepeat.start(RepeatInterval, this);
        // The timer keeps running while the pointer is outside, so repeating resumes once it comes
        // back.
        if (!FInside)
            return;
        try {
            Click();
        } catch (...) {
            FRepeat.stop();   // a failing step must not run again and again; the release still clicks
            throw;
        }
    });
}

// Clears the press along with the timer, so a later release finds FPressed false and does not
// click.
void TSpeedButton::StopRepeat()
{
    FRepeat.stop();
    if (FPressed) {
        FPressed = false;
        FInside = false;
        update();
    }
}

void TSpeedButton::enterEvent(QEnterEvent *)
{
    Guarded(this, [&] {
        FHover = true;
        update();
    });
}

void TSpeedButton::leaveEvent(QEvent *)
{
    Guarded(this, [&] {
        FHover = false;
        update();
    });
}

void TSpeedButton::changeEvent(QEvent *event)
{
    Guarded(this, [&] {
        // A button disabled in mid-press must forget it; otherwise enabling it again before the
        // release would let that release click.
        if (event->type() == QEvent::EnabledChange && !isEnabled())
            StopRepeat();
        QWidget::changeEvent(event);
    });
}
