#pragma once
// The grid's vertical header: a narrow column of row indicators, every row
// the same height. Its size is fixed, so it never asks the rows for their
// sizes: Qt's header would measure the first and last hundred rows' texts
// on every layout of the grid, that is on every move. Its sections all look
// alike but for the indicator: each look is drawn by the style once and
// copied after, since a move repaints every section of a detail grid.
#include <QHash>
#include <QHeaderView>
#include <QPixmap>

class RowIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    RowIndicatorHeader(int width, int rowHeight, QWidget* parent);

    QSize sizeHint() const override;
    // Repaints the row's indicator, which the model shows as the row's header text.
    void repaintRow(int row) { updateSection(row); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    mutable QHash<QString, QPixmap> m_looks; // by what the style draws a section from
};
