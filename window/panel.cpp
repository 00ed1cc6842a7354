/*
 * Draws a captioned panel with nested frames and lets a thin strip resize a neighbouring widget by
 * dragging. The panel's setters store state and request a repaint; those that change the frame
 * also recompute the contents margins, which must match the insets used in painting. The splitter
 * remembers pointer position and target width at the press, and derives each new width from those
 * two.
 */
#include "panel.h"

#include <frame/exceptions.h>

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    UpdateMargins();
}

void TPanel::SetCaption(const QString &caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    update();
}

void TPanel::SetAlignment(Qt::Alignment alignment)
{
    FAlignment = alignment;
    update();
}

void TPanel::SetBevels(TPanelBevel outer, TPanelBevel inner)
{
    FOuter = outer;
    FInner = inner;
    UpdateMargins();
}

void TPanel::SetBorderWidth(int width)
{
    FBorderWidth = width;
    UpdateMargins();
}

void TPanel::SetSingleBorder(bool on)
{
    FSingleBorder = on;
    UpdateMargins();
}

// The single border is drawn in WindowText too, so this recolours that line along with the
// caption.
void TPanel::SetFontColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    setPalette(pal);
}

void TPanel::UpdateMargins()
{
    // Children sit inside the border, the bevels and the border width, as the panel's own area.
    const int m = (FSingleBorder ? 1 : 0) + (FOuter != bvNone ? 1 : 0) + FBorderWidth + (FInner != bvNone ? 1 : 0);
    setContentsMargins(m, m, m, m);
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    Guarded(this, [&] {
        QPainter p(this);
        QRect r = rect();
        if (FSingleBorder) {
            p.setPen(palette().color(QPalette::WindowText));
            // A one-pixel pen draws drawRect's right and bottom edges one pixel outside the
            // rectangle, hence the -1.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        if (FOuter != bvNone) {
            qDrawShadePanel(&p, r, palette(), FOuter == bvLowered, 1);
            r.adjust(1, 1, -1, -1);
        }
        r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
        if (FInner != bvNone) {
            qDrawShadePanel(&p, r, palette(), FInner == bvLowered, 1);
            r.adjust(1, 1, -1, -1);
        }
        if (!FCaption.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.adjusted(2, 0, -2, 0), int(FAlignment | Qt::AlignVCenter) | Qt::TextSingleLine, FCaption);
        }
    });
}

TSplitter::TSplitter(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    setFixedWidth(3);
}

void TSplitter::mousePressEvent(QMouseEvent *event)
{
    Guarded(this, [&] {
        if (event->button() != Qt::LeftButton || !FTarget)
            return;
        // Global coordinates stay valid when resizing the target shifts the splitter itself.
        FPressX = int(event->globalPosition().x());
        FStartWidth = FTarget->width();
    });
}

void TSplitter::mouseMoveEvent(QMouseEvent *event)
{
    Guarded(this, [&] {
        if (FPressX < 0 || !FTarget)
            return;
        // Pressed at 500 with width 200, moving to 450 gives 150; moving to 300 gives 0, raised to
        // 30.
        const int w = qMax(MinSize, FStartWidth + int(event->globalPosition().x()) - FPressX);
        FTarget->setFixedWidth(w);
    });
}

void TSplitter::mouseReleaseEvent(QMouseEvent *) { FPressX = -1; }
