/*
 * Splits one drawing job into several clipped passes: one for the area outside the given edges,
 * then one per tile inside them. DrawInTiles clips a painter it is given, while PaintInTiles
 * narrows the paint engine's system clip, because the code it calls creates its own painter. The
 * drawing callback runs repeatedly and must draw the same thing each time.
 */
#include "painting.h"

#include <frame/exceptions.h>

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {
// The tiles of 'area', row by row.
template<class F>
void forEachTile(const QRegion &area, const QSize &tile, F &&fn)
{
    // Tiles at the right and bottom are cut to the rectangle: a width of 100 with tiles of 40
    // gives 40, 40 and 20. Both tile sides must be positive, or the loops would not advance.
    for (const QRect &r : area)
        for (int y = r.top(); y <= r.bottom(); y += tile.height())
            for (int x = r.left(); x <= r.right(); x += tile.width())
                fn(QRect(x, y, tile.width(), tile.height()) & r);
}
} // namespace

void DrawInTiles(QPainter &painter, const QRect &bounds, const QRegion &edges, const QSize &tile,
                 const std::function<void()> &draw)
{
    const QRegion tiled = edges & bounds;
    const QRegion rest = QRegion(bounds) - tiled;
    if (!rest.isEmpty()) {
        painter.setClipRegion(rest);
        draw();
    }
    forEachTile(tiled, tile, [&](const QRect &r) {
        painter.setClipRect(r);
        draw();
    });
    painter.setClipping(false);
}

void PaintInTiles(QWidget *widget, const QRegion &edges, const QSize &tile, const std::function<void()> &paint)
{
    if (widget->devicePixelRatioF() != 1.0) {
        paint();
        return;
    }
    QPaintEngine *engine = nullptr;
    QTransform toDevice;
    {
        // The probe must end before any pass runs, since a widget takes one active painter at a
        // time.
        QPainter probe(widget);
        engine = probe.paintEngine();
        toDevice = probe.deviceTransform();
    }
    // A painter still active here is a shared one (rendering into another device): its clip stays as it is.
    if (!engine || engine->isActive() || engine->type() != QPaintEngine::Raster
        || toDevice.type() > QTransform::TxTranslate) {
        paint();
        return;
    }
    const QRegion system = engine->systemClip();
    if (system.isEmpty()) {
        paint();
        return;
    }
    // Puts the old clip back on every way out, also when paint throws.
    struct TRestore {
        QPaintEngine *Engine;
        QRegion Clip;
        ~TRestore() { Engine->setSystemClip(Clip); }
    } restore{engine, system};
    // The system clip is in device coordinates, so the edges are moved there first: for a widget
    // at (10, 20) in its window, its corner maps to that point.
    const QRegion tiled = system & toDevice.map(edges);
    const QRegion rest = system - tiled;
    if (!rest.isEmpty()) {
        engine->setSystemClip(rest);
        paint();
    }
    forEachTile(tiled, tile, [&](const QRect &r) {
        engine->setSystemClip(QRegion(r));
        paint();
    });
}

TTiledScrollBar::TTiledScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

void TTiledScrollBar::paintEvent(QPaintEvent *event)
{
    // Outlines along the bar give one span per pixel: narrow tiles across it, each the bar's whole depth.
    const QSize tile = orientation() == Qt::Horizontal ? QSize(40, height()) : QSize(width(), 40);
    // The whole bar is passed as edges, so a horizontal bar 200 pixels long is painted in up to
    // five tiles.
    Guarded(this, [&] { PaintInTiles(this, rect(), tile, [&] { QScrollBar::paintEvent(event); }); });
}
