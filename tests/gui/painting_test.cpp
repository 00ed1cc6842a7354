// Painting tile by tile gives the pixels a single pass gives.
#include <gui/painting.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWidget>

namespace {

// Translucent outlines and a gradient: what the raster painter would hand to its thread pool in one pass.
void DrawFrames(QPainter &p)
{
    QColor edge(20, 40, 200, 120);
    p.setPen(edge);
    p.drawRect(3, 2, 580, 300);
    p.drawLine(0, 150, 599, 150);
    p.drawLine(300, 0, 300, 319);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawRoundedRect(QRectF(10.5, 10.5, 500, 280), 3, 3);
    QLinearGradient fill(0, 0, 0, 40);
    fill.setColorAt(0, QColor(255, 0, 0, 90));
    fill.setColorAt(1, QColor(0, 255, 0, 200));
    p.fillRect(QRect(40, 40, 400, 40), fill);
}

TEST(DrawInTiles, GivesThePixelsOfOnePass)
{
    QImage once(600, 320, QImage::Format_ARGB32_Premultiplied);
    once.fill(Qt::white);
    {
        QPainter p(&once);
        DrawFrames(p);
    }
    struct TCase {
        QRegion Edges;
        QSize Tile;
    } cases[] = {
        {QRegion(0, 0, 600, 320), QSize(90, 90)},                                   // everything tiled
        {QRegion(0, 0, 600, 320) - QRegion(8, 8, 584, 304), QSize(40, 64)},        // a ring, the rest in one pass
        {QRegion(), QSize(32, 32)},                                                // nothing tiled
        {QRegion(295, 0, 10, 320) + QRegion(0, 145, 600, 10), QSize(7, 13)},       // odd tiles across lines
    };
    for (const TCase &c : cases) {
        QImage tiled(600, 320, QImage::Format_ARGB32_Premultiplied);
        tiled.fill(Qt::white);
        QPainter p(&tiled);
        DrawInTiles(p, tiled.rect(), c.Edges, c.Tile, [&] {
            p.save();
            DrawFrames(p);
            p.restore();
        });
        EXPECT_FALSE(p.hasClipping());
        p.end();
        EXPECT_EQ(tiled, once) << c.Tile.width() << "x" << c.Tile.height();
    }
}

// The tiled bar looks as the platform's bar in the same state, across its length and its depth.
TEST(TiledScrollBar, PaintsAsThePlatformBar)
{
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar plain(o);
        TTiledScrollBar tiled(o);
        const QSize size = o == Qt::Horizontal ? QSize(593, 16) : QSize(16, 300);
        for (QScrollBar *bar : {&plain, static_cast<QScrollBar *>(&tiled)}) {
            bar->resize(size);
            bar->setRange(0, 100);
            bar->setPageStep(20);
            bar->setValue(35);
        }
        EXPECT_EQ(tiled.grab().toImage(), plain.grab().toImage()) << int(o);
        plain.setEnabled(false);
        tiled.setEnabled(false);
        EXPECT_EQ(tiled.grab().toImage(), plain.grab().toImage()) << int(o);
    }
}

// Inside a shown scroll area, as the entry window's memos use it.
TEST(TiledScrollBar, PaintsAsThePlatformBarInAScrollArea)
{
    QWidget window;
    window.resize(640, 200);
    QPlainTextEdit plain(&window), tiled(&window);
    tiled.setVerticalScrollBar(new TTiledScrollBar(Qt::Vertical));
    tiled.setHorizontalScrollBar(new TTiledScrollBar(Qt::Horizontal));
    for (QPlainTextEdit *e : {&plain, &tiled}) {
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->resize(593, 68);
        e->setPlainText(QStringLiteral("abc\ndef\nghi\njkl\nmno\npqr ") + QString(200, QLatin1Char('x')));
    }
    plain.move(0, 0);
    tiled.move(0, 100);
    window.show();
    EXPECT_EQ(tiled.grab().toImage(), plain.grab().toImage());
}

} // namespace
