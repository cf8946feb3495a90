/*
 * Paints small pictures on transparent pixmaps, so whatever lies behind them shows through. The
 * two arrows share one helper and differ only in their corner points, while the figure is built
 * from separate strokes in its own function.
 */
#include "BrowserGlyphs.h"

#include <QPainter>
#include <QPolygonF>

namespace {
constexpr int side = 16;

QPixmap blank()
{
    QPixmap pixmap(side, side);
    // A new QPixmap holds undefined pixels until it is filled, so this comes before any painting.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap triangle(const QPolygonF& corners)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x2f, 0x8a), 1));
    p.setBrush(QColor(0x2a, 0x62, 0xe0));
    p.drawPolygon(corners);
    return pixmap;
}
}

QPixmap BrowserGlyphs::back()
{
    // The tip sits at half height, 8 of 16; the 1.5 margin keeps the outline inside the pixmap.
    return triangle(QPolygonF({{1.5, 8}, {14.5, 1.5}, {14.5, 14.5}}));
}

QPixmap BrowserGlyphs::forward()
{
    return triangle(QPolygonF({{14.5, 8}, {1.5, 1.5}, {1.5, 14.5}}));
}

QPixmap BrowserGlyphs::open()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x1f, 0x6b, 0x2a);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(9, 2.5), 2, 2);
    QPen limb(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(limb);
    p.drawLine(QPointF(8.5, 5), QPointF(7, 10));                                  // body
    p.drawPolyline(QPolygonF({{3.5, 8}, {6, 6}, {8.5, 5.5}, {11, 8}, {13, 8.5}})); // arms
    p.drawPolyline(QPolygonF({{7, 10}, {10, 12}, {11, 15}}));                     // front leg
    p.drawPolyline(QPolygonF({{7, 10}, {5.5, 13}, {3, 14.5}}));                   // back leg
    return pixmap;
}
