#pragma once
// A scroll bar that repaints on a change of its range, steps or value only when the
// slider moves on screen or an end is reached or left. In a grid of a
// hundred thousand rows the slider stays on the same pixel for hundreds of
// rows, and every repaint of a scroll bar costs more than a row of cells.
#include <QScrollBar>

class SteadyScrollBar : public QScrollBar {
    Q_OBJECT
public:
    SteadyScrollBar(Qt::Orientation orientation, QWidget* parent);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a change of range or value can alter in the picture.
    struct Look {
        QRect slider;
        bool atMinimum;
        bool atMaximum;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    Look m_painted{};
    bool m_everPainted = false;
};
