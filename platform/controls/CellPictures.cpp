#include "CellPictures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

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

// The cells lie on the view's own base, filled before they are drawn.
bool onBase(const QWidget* widget)
{
    const auto* view = qobject_cast<const QAbstractScrollArea*>(widget);
    return view && view->viewport()->autoFillBackground() && view->viewport()->backgroundRole() == QPalette::Base;
}

// A copy lands on the device as the cell drawn there would.
bool plainPainter(const QPainter* painter)
{
    return painter->transform().type() <= QTransform::TxTranslate && painter->opacity() >= 1.0
           && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

// The text of a plain cell as the style draws it when it fits on one line,
// laid out once; the style lays it out five times (three sizes, eliding,
// drawing). False, with nothing drawn, for any other text: the style draws it.
bool drawFittingText(QPainter* p, const QStyleOptionViewItem& option, const QWidget* widget)
{
    if ((option.features & QStyleOptionViewItem::WrapText) || option.text.contains(QChar::LineSeparator) || option.text.contains(QLatin1Char('\n')) || option.text.isEmpty()
        || option.text.back().isSpace())
        return false;
    const int margin = styleOf(widget)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(option.text, option.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(textRect.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // The style elides a line wider than its room, and only such a line.
    if (line.naturalTextWidth() > textRect.width())
        return false;
    const int height = QFontMetrics(option.font).lineSpacing();
    const QRect layoutRect = QStyle::alignedRect(option.direction, option.displayAlignment, QSize(textRect.width(), height), textRect);
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    p->setPen(option.palette.color(group, QPalette::Text));
    layout.draw(p, QPointF(textRect.x(), layoutRect.top()));
    return true;
}
}

size_t qHash(const CellPictures::Key& key, size_t seed)
{
    // Not the font: hashing one reads its whole description, and the cells
    // of a grid share one font, which compares equal at once.
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.state, key.textColor);
}

QCache<CellPictures::Key, QImage>& CellPictures::cache()
{
    static QCache<Key, QImage> pictures(keptPixels);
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

QImage CellPictures::paint(const QStyleOptionViewItem& option, const QWidget* widget, qreal pixelRatio, const QColor& base)
{
    QImage picture(option.rect.size() * pixelRatio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(base);
    QStyleOptionViewItem atOrigin = option;
    atOrigin.rect.moveTo(0, 0);
    QPainter p(&picture);
    p.setClipRect(atOrigin.rect);
    if (!drawFittingText(&p, atOrigin, widget))
        styleOf(widget)->drawControl(QStyle::CE_ItemViewItem, &atOrigin, &p, widget);
    return picture;
}

void CellPictures::draw(QPainter* painter, const QStyleOptionViewItem& option, const QWidget* widget)
{
    if (!canKeep(option) || !plainPainter(painter) || !onBase(widget)) {
        styleOf(widget)->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        return;
    }
    const QPalette::ColorGroup group = colorGroup(option);
    const QColor base = option.palette.color(group, QPalette::Base);
    const qreal ratio = painter->device()->devicePixelRatio();
    const Key key{option.text, option.font, option.rect.size(), ratio, int(option.state), int(option.features),
                  int(option.displayAlignment), int(option.textElideMode), int(option.direction), base.rgba(),
                  option.palette.color(group, QPalette::Text).rgba()};
    if (const QImage* kept = cache().object(key)) {
        painter->drawImage(option.rect.topLeft(), *kept);
        return;
    }
    auto* picture = new QImage(paint(option, widget, ratio, base));
    painter->drawImage(option.rect.topLeft(), *picture);
    cache().insert(key, picture, option.rect.width() * option.rect.height());
}
