#pragma once
// The grid's vertical header: a narrow column of row indicators, every row
// the same height. Its size is fixed, so it never asks the rows for their
// sizes: Qt's header would measure the first and last hundred rows' texts
// on every layout of the grid, that is on every move.
#include <QHeaderView>

class RowIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    RowIndicatorHeader(int width, int rowHeight, QWidget* parent);

    QSize sizeHint() const override;
    // Repaints the row's indicator, which the model shows as the row's header text.
    void repaintRow(int row) { updateSection(row); }
};
