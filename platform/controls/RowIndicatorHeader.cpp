#include "RowIndicatorHeader.h"

RowIndicatorHeader::RowIndicatorHeader(int width, int rowHeight, QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(rowHeight);
    setFixedWidth(width);
    setDefaultAlignment(Qt::AlignCenter);
    // As the table view's own header: a click selects the row, whose section shows it.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize RowIndicatorHeader::sizeHint() const
{
    return {width(), defaultSectionSize()};
}
