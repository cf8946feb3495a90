/*
 * Holds a bitmap, paints it unscaled from the top-left corner and lets callers draw into it.
 * picture_ is the source; shown_ is a copy with one colour cleared, present only in transparent
 * mode. Every change to the bitmap must therefore reach pictureChanged() in that mode, or the
 * screen would keep showing the old copy.
 */
#include "PictureControl.h"

#include <QPaintEvent>
#include <QPainter>

PictureControl::PictureControl(QWidget *parent) : QWidget(parent) {}

void PictureControl::setAutoSize(bool on)
{
    autoSize_ = on;
    pictureChanged();
}

void PictureControl::setTransparent(bool on)
{
    transparent_ = on;
    pictureChanged();
}

void PictureControl::setPicture(const QImage &picture)
{
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    pictureChanged();
}

void PictureControl::loadFromResource(const QString &name)
{
    const QString path = QStringLiteral(":/bitmaps/%1.bmp").arg(name.toUpper());
    QImage image(path);
    // The bitmaps are built into the program; a missing one is a broken build.
    Q_ASSERT_X(!image.isNull(), "PictureControl::loadFromResource", qPrintable(path));
    setPicture(image);
}

void PictureControl::fill(const QColor &color)
{
    picture_.fill(color);
    if (transparent_)
        pictureChanged();
    update();
}

void PictureControl::fillRect(const QRect &rect, const QColor &color)
{
    {
        // The inner block ends the painter before pictureChanged() reads the bitmap.
        QPainter painter(&picture_);
        painter.fillRect(rect, color);
    }
    if (transparent_)
        pictureChanged();
    update(rect);
}

void PictureControl::draw(QPoint topLeft, const QImage &picture)
{
    {
        QPainter painter(&picture_);
        painter.drawImage(topLeft, picture);
    }
    if (transparent_)
        pictureChanged();
    update(QRect(topLeft, picture.size()));
}

void PictureControl::paintEvent(QPaintEvent *event)
{
    if (picture_.isNull())
        return;   // no bitmap yet: the window's background shows
    QPainter painter(this);
    const QImage &image = shown_.isNull() ? picture_ : shown_;
    // The same rectangle serves as target and source, so only the exposed part is copied.
    painter.drawImage(event->rect(), image, event->rect());
}

void PictureControl::pictureChanged()
{
    shown_ = QImage();
    if (transparent_ && !picture_.isNull()) {
        // The key colour is read afresh each time, since drawing may have changed the bottom-left
        // pixel; that is why the whole copy is rebuilt even after a small change. The comparison
        // masks out alpha and looks at the colour alone.
        const QRgb key = picture_.pixel(0, picture_.height() - 1);
        shown_ = picture_.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < shown_.height(); ++y)
            for (int x = 0; x < shown_.width(); ++x)
                if ((shown_.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF))
                    shown_.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    if (autoSize_ && !picture_.isNull())
        resize(picture_.size());
    update();
}
