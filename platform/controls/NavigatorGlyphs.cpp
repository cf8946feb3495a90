/*
 * Paints a button's picture on a transparent square and returns it as an icon. icon chooses the
 * ink and sets it as the brush, then hands over to one of three drawing functions by button
 * number. Those fill shapes with the brush or take its colour for a pen, so the brush must be set
 * first.
 */
#include "NavigatorGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int side = 32; // drawn large, shown at 16 by 16 on ordinary screens

// x0 is the left edge and x1 the right, whichever way it points. The tip lies at half height, y
// 16, so triangle(true, 10, 22) has its tip at (22, 16).
QPolygonF triangle(bool right, double x0, double x1)
{
    if (right)
        return QPolygonF({QPointF(x0, 8), QPointF(x1, 16), QPointF(x0, 24)});
    return QPolygonF({QPointF(x1, 8), QPointF(x0, 16), QPointF(x1, 24)});
}

void drawArrows(QPainter& p, int button)
{
    switch (button) {
    case 0: // first
        p.drawRect(QRectF(7, 8, 3, 16));
        p.drawPolygon(triangle(false, 11, 23));
        break;
    case 1: // prior
        p.drawPolygon(triangle(false, 10, 22));
        break;
    case 2: // next
        p.drawPolygon(triangle(true, 10, 22));
        break;
    case 3: // last
        p.drawPolygon(triangle(true, 9, 21));
        p.drawRect(QRectF(22, 8, 3, 16));
        break;
    }
}

void drawEditing(QPainter& p, int button)
{
    // Only the tick and the cross are stroked; the other pictures are filled without an outline.
    QPen pen(p.brush().color(), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (button) {
    case 4: // insert
        p.drawRect(QRectF(14, 7, 4, 18));
        p.drawRect(QRectF(7, 14, 18, 4));
        break;
    case 5: // delete
        p.drawRect(QRectF(7, 14, 18, 4));
        break;
    case 6: // edit
        p.drawPolygon(QPolygonF({QPointF(8, 22), QPointF(16, 10), QPointF(24, 22)}));
        break;
    case 7: // post
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(14, 23), QPointF(25, 9)}));
        break;
    case 8: // cancel
        p.setPen(pen);
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
        break;
    }
}

void drawRefresh(QPainter& p)
{
    QPen pen(p.brush().color(), 3.5, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, counterclockwise from three o'clock. The arc starts
    // at the top and runs three quarters round, leaving the upper right open for the arrowhead.
    p.drawArc(QRectF(8, 8, 16, 16), 90 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(pen.color());
    p.drawPolygon(QPolygonF({QPointF(14, 3), QPointF(21, 8), QPointF(14, 13)}));
}
}

QIcon NavigatorGlyphs::icon(int button)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Post and cancel carry their usual colours; the rest stay dark.
    const QColor ink = button == 7 ? QColor(0, 128, 0) : button == 8 ? QColor(176, 0, 0) : QColor(32, 32, 64);
    p.setBrush(ink);
    if (button <= 3)
        drawArrows(p, button);
    else if (button <= 8)
        drawEditing(p, button);
    else
        drawRefresh(p);
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}
