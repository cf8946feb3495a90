#include "BackgroundImage.h"

#include "BackgroundPicture.h"

#include <QEvent>
#include <QPainter>

BackgroundImage::BackgroundImage(QWidget* parent) : QWidget(parent)
{
    // The picture covers the widget whole: nothing beneath it is painted
    // first, on any repaint of a control above it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    parent->installEventFilter(this);
    fillParent();
    lower();
}

bool BackgroundImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fillParent();
    return QWidget::eventFilter(watched, event);
}

void BackgroundImage::fillParent()
{
    setGeometry(parentWidget()->rect());
}

void BackgroundImage::paintEvent(QPaintEvent*)
{
    if (m_scaled.size() != size())
        m_scaled = QPixmap::fromImage(BackgroundPicture::image(size()));
    QPainter(this).drawPixmap(0, 0, m_scaled);
}
