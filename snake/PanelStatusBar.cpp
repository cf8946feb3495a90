/*
 * Lays out text labels side by side. The constructor fixes each left edge and width but leaves the
 * height at 0 until resizeEvent() stretches the panels to the bar. Panel indexes follow the order
 * of the widths and must be in range.
 */
#include "PanelStatusBar.h"

#include <QLabel>
#include <QResizeEvent>

PanelStatusBar::PanelStatusBar(const QList<int> &panelWidths, QWidget *parent) : QWidget(parent)
{
    int left = 0;
    for (int width : panelWidths) {
        auto *panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->setTextFormat(Qt::PlainText);
        panel->setGeometry(left, 0, width, 0);
        panels_.append(panel);
        // Widths 50, 80 and 30 put the panels at 0, 50 and 130.
        left += width;
    }
}

QString PanelStatusBar::panelText(int index) const
{
    return panels_.at(index)->text();
}

void PanelStatusBar::setPanelText(int index, const QString &text)
{
    panels_.at(index)->setText(text);
}

void PanelStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QLabel *panel : std::as_const(panels_))
        panel->resize(panel->width(), height());
}
