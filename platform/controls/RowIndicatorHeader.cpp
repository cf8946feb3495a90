#include "RowIndicatorHeader.h"

#include <QPainter>
#include <QStyleOptionHeaderV2>

namespace {
constexpr int keptLooks = 64; // a handful of states and markers, at a few sizes

// What a section's picture depends on; a textured brush would depend on the
// section's place too, and such a palette is drawn as it comes.
QString lookOf(const QStyleOptionHeaderV2& option, qreal ratio)
{
    return QStringLiteral("%1x%2@%3|%4|%5|%6|%7|%8|%9")
        .arg(option.rect.width())
        .arg(option.rect.height())
        .arg(ratio)
        .arg(option.text)
        .arg(int(option.state))
        .arg(int(option.position))
        .arg(int(option.selectedPosition))
        .arg(int(option.textAlignment))
        .arg(option.palette.cacheKey());
}
}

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

void RowIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const bool plain = option.palette.brush(QPalette::Button).style() == Qt::SolidPattern
                       && option.palette.brush(QPalette::Window).style() == Qt::SolidPattern && option.icon.isNull();
    if (!plain) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const QString look = lookOf(option, ratio);
    auto kept = m_looks.constFind(look);
    if (kept == m_looks.constEnd()) {
        if (m_looks.size() >= keptLooks)
            m_looks.clear();
        QPixmap picture(rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        option.rect.moveTo(0, 0);
        style()->drawControl(QStyle::CE_Header, &option, &p, this);
        p.end();
        kept = m_looks.insert(look, picture);
    }
    painter->drawPixmap(rect.topLeft(), *kept);
}
