#include "ColumnHeader.h"

ColumnHeader::ColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As the table view's own header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QStringList ColumnHeader::titles() const
{
    QStringList list;
    if (!model())
        return list;
    for (int c = 0; c < model()->columnCount(rootIndex()); ++c)
        list << model()->headerData(c, orientation(), Qt::DisplayRole).toString();
    return list;
}

void ColumnHeader::setModel(QAbstractItemModel* model)
{
    QHeaderView::setModel(model);
    m_titles = titles();
    // Titles changed without a reset are repainted by the plain header; the
    // next reset then compares with what it shows.
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { m_titles.clear(); });
}

void ColumnHeader::reset()
{
    QStringList now = titles();
    if (!now.isEmpty() && now == m_titles && count() == now.size() && state() == NoState)
        return;
    m_titles = std::move(now);
    QHeaderView::reset();
}
