#include "SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

SteadyScrollBar::SteadyScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    // The style fills the whole bar: a repaint of it need not repaint the
    // grid's frame and the picture behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SteadyScrollBar::Look SteadyScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    return {slider, value() == minimum(), value() == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    // The steps are set anew on every layout of the grid, mostly to what they were.
    const bool rangeOrValue = change == SliderRangeChange || change == SliderValueChange || change == SliderStepsChange;
    if (rangeOrValue && m_everPainted && look() == m_painted)
        return;
    QScrollBar::sliderChange(change);
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    m_painted = look();
    m_everPainted = true;
}
