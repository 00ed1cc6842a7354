#pragma once
// Painting that stays on the painting thread.
//
// The raster painter hands a long run of blended spans (an edge of a frame or a groove drawn in a translucent
// colour, about a hundred pixels or more) to the global thread pool and waits for it to come back: at the
// first paint that is a thread to start and a round trip for every such edge. Drawing the same thing tile by
// tile, each tile a clip too small for such a run, gives the same pixels on the painting thread alone.

#include <QRegion>
#include <QScrollBar>
#include <QSize>

#include <functional>

class QPaintEvent;
class QPainter;
class QWidget;

// Runs 'draw' once with the painter clipped to the part of 'bounds' outside 'edges', then once per tile of
// 'edges' (tiles no larger than 'tile'), all in the painter's coordinates; the painter's clip is off again
// afterwards. Every pixel is drawn by one pass only, so the result is the one a single pass gives.
void DrawInTiles(QPainter &painter, const QRect &bounds, const QRegion &edges, const QSize &tile,
                 const std::function<void()> &draw);

// The same for a widget's own painting that makes its own painter (the base class's paintEvent, called from
// the widget's paintEvent): each pass runs 'paint' with the paint region narrowed. Painting that cannot be
// narrowed so (a shared painter, a scaled device, another paint engine) runs once, as it is.
void PaintInTiles(QWidget *widget, const QRegion &edges, const QSize &tile, const std::function<void()> &paint);

// A scroll bar whose groove and handle are painted tile by tile (see PaintInTiles).
class TTiledScrollBar : public QScrollBar
{
public:
    explicit TTiledScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
