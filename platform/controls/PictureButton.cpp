/*
 * Paints a rounded green button with its word inside. setWord and setHint keep the word,
 * accessible name and tooltip in agreement, and paintEvent derives colours and text position from
 * the button's state each time.
 */
#include "PictureButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

PictureButton::PictureButton(const QString& word, QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setWord(word);
}

void PictureButton::setWord(const QString& word)
{
    m_word = word;
    setAccessibleName(word);
    // A hint set earlier stays as the tooltip when the word changes.
    if (!m_hasHint)
        setToolTip(word);
    updateGeometry();
    update();
}

void PictureButton::setHint(const QString& hint)
{
    m_hasHint = !hint.isEmpty();
    // An empty hint brings the word back as the tooltip.
    setToolTip(m_hasHint ? hint : m_word);
}

QSize PictureButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The extra pixels leave a margin round the word: 40 wide and 14 high gives 64 by 30.
    return {fm.horizontalAdvance(m_word) + 24, fm.height() + 16};
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel inside the edges, so that the outline is not cut off.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool down = isDown() || isChecked();
    // Disabled is tested first, so a disabled button that is checked still looks grey.
    const QColor light = !isEnabled() ? QColor(196, 206, 196) : down ? QColor(40, 130, 40) : QColor(120, 200, 100);
    const QColor dark = !isEnabled() ? QColor(150, 160, 150) : down ? QColor(20, 90, 20) : QColor(30, 120, 40);

    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    p.fillPath(shape, fill);
    p.setPen(QPen(dark.darker(140), hasFocus() ? 2 : 1));
    p.drawPath(shape);

    // The word sits in the picture, white with a dark edge so it reads on every shade.
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // The word moves one pixel right and down while pressed.
    const QRectF textRect = r.translated(down ? 1 : 0, down ? 1 : 0);
    p.setPen(QColor(0, 60, 0, 160));
    p.drawText(textRect.translated(1, 1), Qt::AlignCenter | Qt::TextWordWrap, m_word);
    p.setPen(isEnabled() ? Qt::white : QColor(235, 235, 235));
    p.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, m_word);
}
