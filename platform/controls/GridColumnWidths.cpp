#include "GridColumnWidths.h"

#include "DataSourceModel.h"
#include "Dataset.h"
#include "ViewState.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace {
constexpr int sampleRows = 25;      // the rows read for "typical content": about what a grid shows
constexpr int typingRoom = 8;       // characters: a price or a count typed into an editable grid
constexpr int longestContent = 40;  // characters a column asks for at most
constexpr int leastStretch = 16;    // characters the long text column keeps when the room is short
constexpr int cellPadding = 8;      // pixels around a cell's text
constexpr int maxKnownTexts = 20000; // measured texts kept: a few hundred kilobytes
constexpr int letterLimit = 0x500;   // Latin and Cyrillic letters, digits and signs
}

GridColumnWidths::GridColumnWidths(QTableView* view, DataSourceModel* model) : QObject(view), m_view(view), m_model(model)
{
    // The header's own reset resizes every column; that is not the clerk's doing.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_applying = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridColumnWidths::apply);
    connect(m_model, &DataSourceModel::rowsReplaced, this, &GridColumnWidths::apply);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { remember(column, newSize); });
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

GridColumnWidths::~GridColumnWidths() = default;

void GridColumnWidths::setStretchColumn(const QString& field)
{
    m_stretchField = field;
    layout();
}

void GridColumnWidths::forgetDragged()
{
    m_dragged.clear();
    m_draggedLoaded = false;
    m_measuredFields.clear();
}

bool GridColumnWidths::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's size is the room, once the grid has laid out its bars and headers.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        layout();
    if (watched == m_view && event->type() == QEvent::FontChange) {
        m_textWidths.clear();
        m_letterWidths.clear();
    }
    return QObject::eventFilter(watched, event);
}

void GridColumnWidths::apply()
{
    m_applying = false;
    loadDragged();
    measureRows();
    layout();
}

void GridColumnWidths::layout()
{
    const int count = m_model->columnCount();
    if (count == 0 || m_measured.size() != count)
        return;
    QList<ColumnFit::Column> columns = m_measured;
    // The header makes no column narrower than its least section: one asked
    // narrower would leave the columns wider than the room, and a bar to scroll them.
    const int leastSection = m_view->horizontalHeader()->minimumSectionSize();
    for (ColumnFit::Column& c : columns) {
        c.least = std::max(c.least, leastSection);
        c.wanted = std::max(c.wanted, leastSection);
    }
    int stretch = -1;
    const int charWidth = m_view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < count; ++c) {
        const QString field = fieldName(c);
        if (m_dragged.contains(field)) {
            const int dragged = m_dragged.value(field);
            columns[c] = {dragged, dragged, true};
        } else if (field == m_stretchField) {
            stretch = c;
            ColumnFit::Column& s = columns[c];
            s.least = std::max(s.least, std::min(s.wanted, leastStretch * charWidth + cellPadding));
        }
    }
    const QList<int> widths = ColumnFit::widths(columns, stretch, room());
    m_applying = true;
    for (int c = 0; c < count; ++c)
        if (m_view->columnWidth(c) != widths[c])
            m_view->setColumnWidth(c, widths[c]);
    m_applying = false;
}

// Columns only grow while their fields stay: the rows under a moving master
// never make them jump back, and a value seen once shows whole again. Only
// the rows are read again for the same fields, and not for a column already
// as wide as it may get.
void GridColumnWidths::measureRows()
{
    const QStringList fields = fieldNames();
    const bool same = fields == m_measuredFields;
    if (same && m_model->rowCount() == 0)
        return;
    if (!same) {
        m_measured.clear();
        m_caps.clear();
        for (int c = 0; c < m_model->columnCount(); ++c) {
            m_caps << capOf(c);
            m_measured << measureTitle(c);
        }
    }
    for (int c = 0; c < m_measured.size(); ++c) {
        ColumnFit::Column& column = m_measured[c];
        if (!column.fixed && column.wanted < m_caps[c])
            column.wanted = std::max(column.wanted, std::min(contentWidth(c), m_caps[c]));
    }
    m_measuredFields = fields;
}

// What a column asks for before any row: its title, and in a grid that is
// typed in, room for a price.
ColumnFit::Column GridColumnWidths::measureTitle(int column) const
{
    const int cap = m_caps[column];
    if (m_model->widthChosen(column))
        return {cap, cap, true};
    const QHeaderView* header = m_view->horizontalHeader();
    const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int titleWidth = header->fontMetrics().horizontalAdvance(title)
                           + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    const int typing = m_model->isReadOnly() ? 0 : typingRoom * m_view->fontMetrics().horizontalAdvance(QLatin1Char('0')) + cellPadding;
    return {std::max(titleWidth, std::min(typing, cap)), titleWidth, false};
}

int GridColumnWidths::contentWidth(int column)
{
    int content = 0;
    const int known = m_measured[column].wanted - cellPadding;
    for (int row = 0; row < std::min(m_model->rowCount(), sampleRows); ++row) {
        const QString text = m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
        // Most texts under a moving master are narrower than the column got:
        // they need no shaping to tell.
        if (surelyNarrower(text, known))
            continue;
        content = std::max(content, textWidth(text) + cellPadding);
    }
    return content;
}

// Whether the text is narrower than `width` by its letters' own widths, with
// room to spare for what shaping changes; false when a letter is not one of
// the scripts the shop writes in (the text is then measured).
bool GridColumnWidths::surelyNarrower(const QString& text, int width)
{
    if (m_letterWidths.empty()) {
        const QFontMetricsF metrics(m_view->font());
        m_letterWidths.resize(letterLimit);
        for (int c = 0; c < letterLimit; ++c)
            m_letterWidths[std::size_t(c)] = metrics.horizontalAdvance(QChar(c));
    }
    double sum = 0;
    for (const QChar c : text) {
        if (c.unicode() >= letterLimit || c.unicode() < 0x20)
            return false;
        sum += m_letterWidths[c.unicode()];
    }
    return sum * 1.03 + 2 <= width;
}

// Measuring a text shapes it; the same firm, part or date comes back under
// many clients, so each text is measured once (until the font changes).
int GridColumnWidths::textWidth(const QString& text)
{
    const auto known = m_textWidths.constFind(text);
    if (known != m_textWidths.constEnd())
        return *known;
    if (m_textWidths.size() >= maxKnownTexts)
        m_textWidths.clear();
    const int width = m_view->fontMetrics().horizontalAdvance(text);
    m_textWidths.insert(text, width);
    return width;
}

// A text field is never wider than its size (at most 40) in its widest
// letters, so a VIN or a code in capitals shows whole; any other field is as
// wide as its content, within reason.
int GridColumnWidths::capOf(int column) const
{
    const QFontMetrics cells = m_view->fontMetrics();
    const Dataset* ds = m_model->dataSet();
    const int field = m_model->fieldOf(column);
    if (m_model->widthChosen(column) || !ds || field < 0)
        return m_model->widthOf(column) * cells.horizontalAdvance(QLatin1Char('0')) + cellPadding;
    const FieldDef& def = ds->field(field);
    if (def.type == FieldType::Text && def.size > 0)
        return cells.horizontalAdvance(QString(std::min(def.size, longestContent), QChar(0x0428))) + cellPadding; // Ш
    return longestContent * cells.horizontalAdvance(QLatin1Char('0')) + cellPadding;
}

// The width the columns may take: the viewport, the vertical bar being
// always shown, so rows added later never push the last column out of sight.
int GridColumnWidths::room() const
{
    return m_view->viewport()->width();
}

void GridColumnWidths::remember(int column, int newSize)
{
    if (m_applying || column < 0 || column >= m_model->columnCount())
        return;
    const QString field = fieldName(column);
    if (field.isEmpty())
        return;
    m_dragged.insert(field, newSize);
    if (m_state)
        m_state->setColumnWidth(gridKey(), field, newSize);
    // The stretch column takes up what the dragged one gave or took.
    layout();
}

QString GridColumnWidths::fieldName(int column) const
{
    const Dataset* ds = m_model->dataSet();
    const int field = m_model->fieldOf(column);
    return ds && field >= 0 ? ds->field(field).name : QString();
}

QStringList GridColumnWidths::fieldNames() const
{
    QStringList names;
    for (int c = 0; c < m_model->columnCount(); ++c)
        names << fieldName(c);
    return names;
}

// "Form2/DBGrid6": the window's and the grid's names; empty for a grid
// without both, whose dragged widths last as long as it does.
QString GridColumnWidths::gridKey() const
{
    const QWidget* window = m_view->window();
    if (window == m_view || window->objectName().isEmpty() || m_view->objectName().isEmpty())
        return QString();
    return window->objectName() + QLatin1Char('/') + m_view->objectName();
}

void GridColumnWidths::loadDragged()
{
    if (m_draggedLoaded || m_model->columnCount() == 0)
        return;
    m_draggedLoaded = true;
    const QString grid = gridKey();
    if (grid.isEmpty())
        return;
    if (!m_state)
        m_state = std::make_unique<ViewState>();
    const QHash<QString, int> kept = m_state->columnWidths(grid);
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        if (!m_dragged.contains(it.key()))
            m_dragged.insert(it.key(), it.value());
}
