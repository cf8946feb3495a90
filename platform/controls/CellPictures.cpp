#include "CellPictures.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {
// In pixels: about four megabytes, a few thousand cells.
constexpr int keptPixels = 1 << 20;

QPalette::ColorGroup colorGroup(const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

const QStyle* styleOf(const QWidget* widget)
{
    return widget ? widget->style() : QApplication::style();
}
}

size_t qHash(const CellPictures::Key& key, size_t seed)
{
    // Not the font: hashing one reads its whole description, and the cells
    // of a grid share one font, which compares equal at once.
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.state, key.textColor);
}

QCache<CellPictures::Key, QPixmap>& CellPictures::cache()
{
    static QCache<Key, QPixmap> pictures(keptPixels);
    return pictures;
}

int CellPictures::kept()
{
    return int(cache().size());
}

void CellPictures::clear()
{
    cache().clear();
}

// What lies under such a cell is the grid's base, the only thing the
// picture is drawn on; a selected cell, a focus frame, an alternate row,
// an icon or a check box is drawn as it comes.
bool CellPictures::canKeep(const QStyleOptionViewItem& option)
{
    constexpr auto plain = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
    return !(option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing))
           && !(option.features & ~plain) && option.backgroundBrush.style() == Qt::NoBrush
           && option.palette.brush(colorGroup(option), QPalette::Base).style() == Qt::SolidPattern
           && !option.rect.isEmpty() && option.rect.width() * option.rect.height() <= keptPixels / 16;
}

QPixmap CellPictures::paint(const QStyleOptionViewItem& option, const QWidget* widget, qreal pixelRatio, const QColor& base)
{
    QPixmap picture(option.rect.size() * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(base);
    QStyleOptionViewItem atOrigin = option;
    atOrigin.rect.moveTo(0, 0);
    QPainter p(&picture);
    styleOf(widget)->drawControl(QStyle::CE_ItemViewItem, &atOrigin, &p, widget);
    return picture;
}

void CellPictures::draw(QPainter* painter, const QStyleOptionViewItem& option, const QWidget* widget)
{
    // A scaled or rotated painter would draw the text otherwise than a copy shows it.
    if (!canKeep(option) || painter->transform().type() > QTransform::TxTranslate) {
        styleOf(widget)->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        return;
    }
    const QPalette::ColorGroup group = colorGroup(option);
    const QColor base = option.palette.color(group, QPalette::Base);
    const qreal ratio = painter->device()->devicePixelRatio();
    const Key key{option.text, option.font, option.rect.size(), ratio, int(option.state), int(option.features),
                  int(option.displayAlignment), int(option.textElideMode), int(option.direction), base.rgba(),
                  option.palette.color(group, QPalette::Text).rgba()};
    if (const QPixmap* kept = cache().object(key)) {
        painter->drawPixmap(option.rect.topLeft(), *kept);
        return;
    }
    auto* picture = new QPixmap(paint(option, widget, ratio, base));
    painter->drawPixmap(option.rect.topLeft(), *picture);
    cache().insert(key, picture, option.rect.width() * option.rect.height());
}
