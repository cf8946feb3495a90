/*
 * Paints a bar chart with a slight 3D look from the BarSeries it owns. The setters and the series'
 * changed() signal merely request a repaint; paintEvent() then works out the layout afresh from
 * the widget size, zoom, offset and data. It draws back to front: background, title, walls with
 * the value axis, bars, labels. Bars are drawn singly while they have room and as pixel columns
 * when they don't. The front plane is the plot rectangle, and the back wall is the same rectangle
 * moved right and up by depth().
 */
#include "DBChart.h"

#include "BarSeries.h"

#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {
constexpr int Margin = 10;
constexpr double BarShare = 0.7; // of its slot, when a bar is wide enough for gaps

QFont titleFont(const QFont& base)
{
    QFont f = base;
    f.setBold(true);
    f.setPointSizeF(base.pointSizeF() * 1.2);
    return f;
}
}

DBChart::DBChart(QWidget* parent) : QWidget(parent), m_series(new BarSeries(this))
{
    m_series->setObjectName(QStringLiteral("Series1"));
    connect(m_series, &BarSeries::changed, this, qOverload<>(&QWidget::update));
    // Qt no longer erases the background with this attribute, so paintEvent() must fill the whole
    // widget itself before it can return early.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DBChart::setTitle(const QString& title)
{
    m_title = title;
    update();
}

void DBChart::setTitleAlignment(Qt::Alignment alignment)
{
    m_titleAlignment = alignment;
    update();
}

void DBChart::setSeriesColor(const QColor& color)
{
    m_seriesColor = color;
    update();
}

void DBChart::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void DBChart::setChart3DPercent(int percent)
{
    m_depthPercent = std::clamp(percent, 0, 100);
    update();
}

void DBChart::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 10, 100);
    update();
}

void DBChart::setHorizOffset(int pixels)
{
    m_horizOffset = pixels;
    update();
}

void DBChart::setBackWallFilled(bool filled)
{
    m_backWallFilled = filled;
    update();
}

// ---------------------------------------------------------------- layout

QRect DBChart::titleRect() const
{
    const QFontMetrics fm(titleFont(font()));
    // Without a title the height is zero, and the plot area, which starts below this rectangle,
    // moves up to use the space.
    return QRect(Margin, Margin / 2, width() - 2 * Margin, m_title.isEmpty() ? 0 : fm.height() + 4);
}

int DBChart::depth() const
{
    const QRect area = rect().adjusted(Margin, titleRect().bottom() + Margin, -Margin, -Margin);
    // Dividing by 1000 makes 100 percent a tenth of the shorter side: 400 pixels at 15 percent
    // give a depth of 6. The area is taken before zooming, so zoom leaves the depth unchanged.
    return int(std::min(area.width(), area.height()) * m_depthPercent / 1000.0);
}

QRect DBChart::plotRect() const
{
    QRect area = rect().adjusted(Margin, titleRect().bottom() + Margin, -Margin, -Margin);
    const QSize zoomed = area.size() * (m_zoom / 100.0);
    // Zoom shrinks the area around its own centre: 800 x 400 at 50 percent becomes 400 x 200 in
    // the middle. The horizontal offset is applied afterwards and is not scaled.
    area = QRect(QPoint(0, 0), zoomed).translated(area.center() - QPoint(zoomed.width() / 2, zoomed.height() / 2));
    area.translate(m_horizOffset, 0);
    const QFontMetrics fm(font());
    const Scale s = valueScale();
    const QLocale locale;
    const int axisWidth = std::max(fm.horizontalAdvance(locale.toString(s.low)), fm.horizontalAdvance(locale.toString(s.high))) + 8;
    const int d = depth();
    // Room is kept on the left for the axis numbers, at the top and right for the shifted back
    // wall, and below for one line of labels.
    return area.adjusted(axisWidth, d, -d, -(fm.height() + 6));
}

// Chooses a round axis step of 1, 2, 5 or 10 times a power of ten, aiming at about eight
// intervals, and widens both ends to whole steps. Values from 0 to 37 give a raw step of 4.625, so
// the step is 5 and the axis runs from 0 to 40.
DBChart::Scale DBChart::valueScale() const
{
    Scale s;
    s.low = std::min(0.0, m_series->minValue());
    s.high = std::max(0.0, m_series->maxValue());
    // With no bars, or with zeros alone, the range would be empty; one unit is added so that
    // log10() here and the division in yOf() have a range above zero.
    if (s.high <= s.low)
        s.high = s.low + 1;
    const double raw = (s.high - s.low) / 8;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    s.step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * magnitude;
    s.low = std::floor(s.low / s.step) * s.step;
    s.high = std::ceil(s.high / s.step) * s.step;
    return s;
}

int DBChart::yOf(const QRect& plot, const Scale& scale, double v)
{
    // Pixels grow downwards, so the height is taken off the bottom edge: on a 0 to 40 scale, 200
    // pixels high, the value 10 lies 50 pixels above it.
    return plot.bottom() - int(std::lround((v - scale.low) / (scale.high - scale.low) * plot.height()));
}

// ---------------------------------------------------------------- painting

void DBChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    paintTitle(p);
    const QRect plot = plotRect();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    const Scale scale = valueScale();
    paintWalls(p, plot, scale);
    // Two pixels per bar is the limit for single bars. An empty series also takes the other
    // branch, where paintColumns() returns at once.
    if (m_series->count() > 0 && plot.width() / double(m_series->count()) >= 2)
        paintBars(p, plot, scale);
    else
        paintColumns(p, plot, scale);
    paintLabels(p, plot);
}

void DBChart::paintTitle(QPainter& p) const
{
    if (m_title.isEmpty())
        return;
    p.setFont(titleFont(font()));
    p.setPen(Qt::blue);
    p.drawText(titleRect(), int(m_titleAlignment | Qt::AlignVCenter), m_title);
    // Back to the widget's font, because the axis numbers and labels drawn later are measured with
    // it.
    p.setFont(font());
}

void DBChart::paintWalls(QPainter& p, const QRect& plot, const Scale& scale) const
{
    const int d = depth();
    const QRect back = plot.translated(d, -d);
    if (m_backWallFilled)
        p.fillRect(back, palette().color(QPalette::Base));
    p.setPen(QPen(Qt::gray, 0));
    p.drawRect(back);
    p.drawLine(plot.topLeft(), back.topLeft());
    p.drawLine(plot.bottomLeft(), back.bottomLeft());
    p.drawLine(plot.bottomRight(), back.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    const QLocale locale;
    const QFontMetrics fm(font());
    // Repeated adding of the step gathers rounding errors; the extra half step keeps the top line
    // from being lost.
    for (double v = scale.low; v <= scale.high + scale.step / 2; v += scale.step) {
        const int y = yOf(plot, scale, v);
        p.setPen(QPen(Qt::lightGray, 0, Qt::DotLine));
        p.drawLine(back.left(), y - d, back.right(), y - d);
        p.drawLine(plot.left(), y, back.left(), y - d);
        p.setPen(Qt::black);
        // The same rounding can leave a tiny remainder where zero should be, so anything nearer to
        // zero than half a step is written as 0.
        const QString text = locale.toString(std::abs(v) < scale.step / 2 ? 0.0 : v);
        p.drawText(QRect(plot.left() - 200 - 4, y - fm.height() / 2, 200, fm.height()), int(Qt::AlignRight | Qt::AlignVCenter), text);
    }
}

// Bars wide enough to see one by one, each in its own slot, with depth.
void DBChart::paintBars(QPainter& p, const QRect& plot, const Scale& scale) const
{
    const int n = m_series->count();
    const double slot = plot.width() / double(n);
    const int zeroY = yOf(plot, scale, 0);
    for (int i = 0; i < n; ++i) {
        if (!m_series->hasBar(i))
            continue;
        // The gap is split evenly on both sides: a slot of 10 pixels holds a bar 7 wide that
        // starts 1.5 pixels in, before rounding down.
        const int left = plot.left() + int(i * slot + slot * (1 - BarShare) / 2);
        const int w = std::max(1, int(slot * BarShare));
        paintBar(p, left, w, zeroY, yOf(plot, scale, m_series->value(i)));
    }
}

void DBChart::paintBar(QPainter& p, int left, int w, int zeroY, int topY) const
{
    // A negative bar hangs below the zero line, so its value gives the bottom edge instead of the
    // top.
    const int top = std::min(zeroY, topY);
    const int bottom = std::max(zeroY, topY);
    // The depth is held to half the bar's width, so narrow bars don't vanish behind their own
    // sides; below 2 pixels the bar is drawn flat.
    const int d = std::min(depth(), w / 2);
    p.setPen(Qt::NoPen);
    if (d >= 2) {
        p.setBrush(m_seriesColor.lighter(140));
        p.drawPolygon(QPolygon({QPoint(left, top), QPoint(left + d, top - d), QPoint(left + w + d, top - d), QPoint(left + w, top)}));
        p.setBrush(m_seriesColor.darker(150));
        p.drawPolygon(QPolygon({QPoint(left + w, top), QPoint(left + w + d, top - d), QPoint(left + w + d, bottom - d), QPoint(left + w, bottom)}));
    }
    // At least one pixel is filled, so a bar of value zero still shows as a line.
    p.fillRect(QRect(left, top, w, std::max(1, bottom - top)), m_seriesColor);
}

// More bars than pixels: one line per pixel column from zero to its highest
// bar (and to its lowest, when that is below zero).
void DBChart::paintColumns(QPainter& p, const QRect& plot, const Scale& scale) const
{
    if (m_series->count() == 0)
        return;
    const std::vector<BarColumn> columns = BarColumns::reduce(m_series->values(), plot.width());
    const int zeroY = yOf(plot, scale, 0);
    QList<QLine> lines;
    lines.reserve(qsizetype(columns.size()));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A column whose rows have no usable value stays blank, unlike one holding a zero, which
        // gets a point on the zero line.
        if (!columns[c].hasBar)
            continue;
        const int x = plot.left() + int(c);
        const int top = yOf(plot, scale, columns[c].high);
        const int bottom = yOf(plot, scale, columns[c].low);
        lines.append(QLine(x, std::min(top, zeroY), x, std::max(bottom, zeroY)));
    }
    p.setPen(QPen(m_seriesColor, 0));
    p.drawLines(lines);
}

// One label under every bar that has room; where they would overlap, under
// every k-th bar, so the axis stays readable at any count.
void DBChart::paintLabels(QPainter& p, const QRect& plot)
{
    m_paintedLabels.clear();
    const int n = m_series->count();
    if (n == 0)
        return;
    const QFontMetrics fm(font());
    // The width of a ten-character date plus a gap stands for every label, so the spacing doesn't
    // depend on the texts.
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 8;
    const double slot = plot.width() / double(n);
    // With labels 78 pixels wide and slots of 10, every 8th bar gets one.
    const int step = std::max(1, int(std::ceil(labelWidth / slot)));
    p.setPen(Qt::black);
    for (int i = 0; i < n; i += step) {
        const int centre = plot.left() + int((i + 0.5) * slot);
        const QString text = m_series->label(i);
        p.drawText(QRect(centre - labelWidth / 2, plot.bottom() + 3, labelWidth, fm.height()), int(Qt::AlignHCenter | Qt::AlignTop), text);
        m_paintedLabels << text;
    }
}
