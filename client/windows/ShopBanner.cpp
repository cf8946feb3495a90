/*
 * Paints the banner into an image in three layers: background, then texts, then the car. The order
 * counts, since a later layer covers what lies below it and the background fill is what first sets
 * the pixels of the new image. The car is built from closed paths in its own coordinates and moved
 * into place by one translation, with the pulled-off parts painted at a distance from the body.
 */
#include "ShopBanner.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor panelFill(0xdc, 0xdf, 0xe3);
const QColor panelLine(0x2f, 0x32, 0x37);
const QColor glassFill(0xa9, 0xc4, 0xd8);

void drawBackground(QPainter& p)
{
    QLinearGradient grey(0, 0, 0, ShopBanner::height);
    grey.setColorAt(0, QColor(0x9a, 0x9d, 0xa1));
    grey.setColorAt(1, QColor(0x5f, 0x63, 0x68));
    // Covers the full image; QImage leaves its pixels unset until something is drawn.
    p.fillRect(0, 0, ShopBanner::width, ShopBanner::height, grey);
    // A thin light rule under the name block, as on the shop's sign.
    p.fillRect(32, 108, 300, 2, QColor(0xf2, 0xf2, 0xf2, 160));
}

void drawName(QPainter& p, const QString& webAddress)
{
    p.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.drawText(30, 76, QStringLiteral("КОЛВАТУР"));
    font.setPixelSize(20);
    font.setBold(false);
    p.setFont(font);
    p.drawText(33, 100, QStringLiteral("магазин автозапчастей"));
    font.setPixelSize(17);
    p.setFont(font);
    p.setPen(QColor(0xff, 0xe0, 0x8a));
    p.drawText(33, 136, webAddress);
}

void drawPanel(QPainter& p, const QPainterPath& shape, const QColor& fill = panelFill)
{
    p.setPen(QPen(panelLine, 1.6));
    p.setBrush(fill);
    p.drawPath(shape);
}

// Closing the path makes drawPath stroke the last edge too, from the final point back to the
// first.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// The lower shell with both wheel arches cut out; the car faces left.
QPainterPath shell()
{
    QPainterPath path(QPointF(12, 72));
    path.lineTo(12, 92);
    path.lineTo(40, 96);
    // The arc's box is centred on (62, 96) with radius 22. It starts at 180 degrees, the left
    // point (40, 96), and sweeps clockwise over the top at y 74 to (84, 96), which bites the wheel
    // arch out of the lower edge.
    path.arcTo(QRectF(40, 74, 44, 44), 180, -180);
    path.lineTo(196, 96);
    path.arcTo(QRectF(196, 74, 44, 44), 180, -180);
    path.lineTo(268, 94);
    path.lineTo(270, 70);
    path.lineTo(240, 64);
    path.lineTo(22, 66);
    path.closeSubpath();
    return path;
}

void drawWheel(QPainter& p, const QPointF& centre)
{
    p.setPen(QPen(panelLine, 1.6));
    p.setBrush(QColor(0x2b, 0x2b, 0x2b));
    p.drawEllipse(centre, 19, 19);
    p.setBrush(QColor(0xbf, 0xc3, 0xc8));
    p.drawEllipse(centre, 10, 10);
    p.setBrush(panelLine);
    p.drawEllipse(centre, 3, 3);
}

// Dashed lines that show where a pulled-off part belongs.
void drawGuide(QPainter& p, const QPointF& from, const QPointF& to)
{
    p.setPen(QPen(QColor(255, 255, 255, 170), 1, Qt::DashLine));
    p.drawLine(from, to);
}

void drawCar(QPainter& p)
{
    p.save();
    // Body coordinates run to x 270, so the shift by 388 ends the car at about x 658 of 689.
    p.translate(388, 18);
    p.setRenderHint(QPainter::Antialiasing);

    // Guides go first so that the parts painted afterwards cover their ends.
    drawGuide(p, {140, 20}, {140, 30});
    drawGuide(p, {40, 44}, {40, 64});
    drawGuide(p, {246, 46}, {246, 62});
    drawGuide(p, {62, 117}, {62, 96});
    drawGuide(p, {218, 117}, {218, 96});
    drawGuide(p, {107, 62}, {107, 77});
    drawGuide(p, {174, 62}, {174, 77});

    drawPanel(p, shell());
    drawPanel(p, polygon({{72, 62}, {102, 34}, {178, 34}, {212, 62}}));
    drawPanel(p, polygon({{84, 60}, {106, 39}, {137, 39}, {137, 60}}), glassFill);
    drawPanel(p, polygon({{143, 60}, {143, 39}, {174, 39}, {199, 60}}), glassFill);
    // Roof, hood and boot lid lifted off, the doors pulled down and apart.
    drawPanel(p, polygon({{98, 14}, {182, 14}, {186, 20}, {94, 20}}));
    drawPanel(p, polygon({{8, 48}, {60, 38}, {70, 44}, {14, 54}}));
    drawPanel(p, polygon({{222, 40}, {262, 44}, {268, 50}, {224, 48}}));
    drawPanel(p, polygon({{78, 77}, {138, 77}, {138, 106}, {84, 106}}));
    drawPanel(p, polygon({{144, 77}, {202, 77}, {196, 106}, {144, 106}}));

    // The wheels hang 32 below the arch centres at y 96.
    drawWheel(p, {62, 128});
    drawWheel(p, {218, 128});
    p.restore();
}
}

QImage ShopBanner::image(const QString& webAddress)
{
    QImage banner(width, height, QImage::Format_RGB32);
    QPainter p(&banner);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawBackground(p);
    drawName(p, webAddress);
    drawCar(p);
    return banner;
}
