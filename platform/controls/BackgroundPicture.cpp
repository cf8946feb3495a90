#include "BackgroundPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {
// A band under a sine curve across the whole width, from `top` down to the bottom.
QPainterPath wave(double top, double amplitude, double periods, double phase)
{
    QPainterPath path;
    path.moveTo(0, BackgroundPicture::height);
    for (int x = 0; x <= BackgroundPicture::width; x += 8) {
        const double t = double(x) / BackgroundPicture::width;
        path.lineTo(x, top + amplitude * std::sin(2 * std::numbers::pi * (periods * t + phase)));
    }
    path.lineTo(BackgroundPicture::width, BackgroundPicture::height);
    path.closeSubpath();
    return path;
}

QImage draw(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(double(size.width()) / BackgroundPicture::width, double(size.height()) / BackgroundPicture::height);
    p.setPen(Qt::NoPen);
    // Pale wide wave behind, a deeper one in front: the picture stays light
    // where controls sit and green only towards the bottom.
    QLinearGradient back(0, 700, 0, BackgroundPicture::height);
    back.setColorAt(0, QColor(200, 235, 200));
    back.setColorAt(1, QColor(150, 210, 150));
    p.fillPath(wave(820, 90, 1.2, 0.1), back);
    QLinearGradient front(0, 850, 0, BackgroundPicture::height);
    front.setColorAt(0, QColor(90, 180, 90));
    front.setColorAt(1, QColor(30, 120, 50));
    p.fillPath(wave(960, 70, 1.6, 0.55), front);
    // A thin light crest line along the front wave.
    p.setPen(QPen(QColor(230, 250, 230, 200), 6));
    p.setBrush(Qt::NoBrush);
    QPainterPath crest = wave(960, 70, 1.6, 0.55);
    p.drawPath(crest);
    return img;
}
}

QImage BackgroundPicture::image(QSize size)
{
    return size.isEmpty() ? QImage() : draw(size);
}
