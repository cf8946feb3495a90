#include "DataSourceModel.h"

#include "ControlErrors.h"
#include "Dataset.h"
#include "FieldText.h"

#include <QWidget>
#include <algorithm>
#include <utility>

namespace {
// A set display width wins. Otherwise the field size, capped at 40, or 10 when unknown, is used,
// but never less than the name's length: size 100 named "City" gives 40, size 5 named
// "Description" gives 11.
int defaultWidth(const FieldDef& f)
{
    if (f.displayWidth > 0)
        return f.displayWidth;
    // Long text columns would push every other column off the screen.
    const int fromSize = f.size > 0 ? std::min(f.size, 40) : 10;
    return std::max<int>(fromSize, int(f.name.size()));
}
}

DataSourceModel::DataSourceModel(QObject* parent) : QAbstractTableModel(parent)
{
    connect(&m_link, &DataLink::dataSetChanged, this, &DataSourceModel::rebuild);
    connect(&m_link, &DataLink::rowsReset, this, &DataSourceModel::rebuild);
    connect(&m_link, &DataLink::currentChanged, this, &DataSourceModel::onCurrentChanged);
    connect(&m_link, &DataLink::rowChanged, this, &DataSourceModel::onRowChanged);
    // A state change alters only the marker, so just the current row's header is redrawn.
    connect(&m_link, &DataLink::stateChanged, this, [this] { markIndicator(m_indicatorRow); });
}

void DataSourceModel::setDataSource(DataSource* source)
{
    // No rebuild call is needed: the link answers with dataSetChanged, which is connected to it.
    m_link.setDataSource(source);
}

void DataSourceModel::setColumns(const QList<GridColumn>& columns)
{
    // The request is kept as given, so that it can be resolved again for each later dataset.
    m_wanted = columns;
    rebuild();
}

void DataSourceModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

// The dataset has already changed when it says so. New columns reset the
// view: it forgets every row and column it knew. Under the same columns only
// the rows are announced, so the header keeps its sections and the grid its
// layout: a reset on every master move laid out and repainted it all.
void DataSourceModel::rebuild()
{
    std::vector<Column> columns = resolvedColumns();
    if (columns == m_columns && !columns.empty()) {
        replaceRows();
        return;
    }
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = m_link.active() ? dataSet()->recordCount() : 0;
    m_indicatorRow = m_link.active() ? dataSet()->recNo() : -1;
    endResetModel();
}

void DataSourceModel::replaceRows()
{
    emit rowsAboutToBeReplaced();
    const int before = m_rows;
    const int now = m_link.active() ? dataSet()->recordCount() : 0;
    if (now < before) {
        beginRemoveRows({}, now, before - 1);
        m_rows = now;
        endRemoveRows();
    } else if (now > before) {
        beginInsertRows({}, before, now - 1);
        m_rows = now;
        endInsertRows();
    }
    const int kept = std::min(before, now);
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
    const int oldIndicator = std::exchange(m_indicatorRow, m_link.active() ? dataSet()->recNo() : -1);
    markIndicator(oldIndicator);
    markIndicator(m_indicatorRow);
    emit rowsReplaced();
}

std::vector<DataSourceModel::Column> DataSourceModel::resolvedColumns() const
{
    std::vector<Column> columns;
    const Dataset* ds = dataSet();
    if (!ds || !ds->active())
        return columns;
    if (m_wanted.isEmpty()) {
        for (int i = 0; i < ds->fieldCount(); ++i)
            if (!ds->field(i).hidden)
                columns.push_back({i, ds->field(i).name, defaultWidth(ds->field(i)), false});
        return columns;
    }
    for (const GridColumn& c : m_wanted) {
        const int i = ds->fieldIndex(c.field);
        if (i < 0 || ds->field(i).hidden)
            continue;
        columns.push_back({i, c.title.isEmpty() ? ds->field(i).name : c.title,
                           c.width > 0 ? c.width : defaultWidth(ds->field(i)), c.width > 0});
    }
    return columns;
}

int DataSourceModel::fieldOf(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[column].field : -1;
}

int DataSourceModel::widthOf(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[column].width : 0;
}

bool DataSourceModel::widthChosen(int column) const
{
    return column >= 0 && column < int(m_columns.size()) && m_columns[column].chosen;
}

bool DataSourceModel::hasRow(int row) const
{
    // A signal handler that ran before ours may ask while the dataset has
    // already dropped rows the view still counts.
    return m_link.active() && row >= 0 && row < m_rows && row < dataSet()->recordCount();
}

int DataSourceModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int DataSourceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSourceModel::data(const QModelIndex& index, int role) const
{
    if (!hasRow(index.row()) || index.column() >= int(m_columns.size()))
        return {};
    const int field = m_columns[index.column()].field;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Editing as text keeps one plain line editor for every kind of field.
        return dataSet()->displayText(index.row(), field);
    case Qt::TextAlignmentRole:
        // Fields of other types than text line up on the right; text keeps the view's default.
        if (dataSet()->field(field).type != FieldType::Text)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < int(m_columns.size()) ? QVariant(m_columns[section].title) : QVariant();
    // Rows other than the current one get an empty string, so no row numbers appear.
    if (section != m_indicatorRow || !m_link.active())
        return QString();
    switch (dataSet()->state()) {
    case Dataset::State::Edit:
        return editMarker();
    case Dataset::State::Insert:
        return insertMarker();
    default:
        return currentMarker();
    }
}

Qt::ItemFlags DataSourceModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only if the model, the dataset and the field all permit it and the row
    // still exists.
    if (m_readOnly || !hasRow(index.row()))
        return f;
    const Dataset* ds = dataSet();
    const int field = fieldOf(index.column());
    if (ds->canModify() && field >= 0 && !ds->field(field).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSourceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Asks flags again, since setData can also be called without the view having checked.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    Dataset* ds = dataSet();
    const int field = fieldOf(index.column());
    const QString text = value.toString();
    // An unchanged text is no write, so closing an editor without typing leaves the dataset alone.
    if (text == ds->displayText(index.row(), field))
        return false;
    const QVariant parsed = FieldText::parse(ds->field(field), text);
    // Called by the view: a failure is reported here, and the row shows the dataset again.
    const bool written = ControlErrors::guard(qobject_cast<QWidget*>(QObject::parent()), [&] {
        // setValue takes no row and writes to the current one, so the dataset must stand on this
        // row first.
        if (ds->recNo() != index.row())
            ds->moveTo(index.row());
        ds->setValue(field, parsed);
    });
    if (!written)
        onRowChanged(index.row());
    return written;
}

void DataSourceModel::onCurrentChanged(int row)
{
    const int old = m_indicatorRow;
    // Must change before the redraws: headerData compares with it, so the old row loses its marker
    // and the new one gains it.
    m_indicatorRow = row;
    markIndicator(old);
    markIndicator(row);
    emit currentRowChanged(row);
}

void DataSourceModel::onRowChanged(int row)
{
    // Without columns there is no last cell to name in the signal.
    if (row < 0 || row >= m_rows || m_columns.empty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// Not headerDataChanged: a view lays out all its rows again on that, and the
// indicator moves with every row change.
void DataSourceModel::markIndicator(int row)
{
    if (row >= 0 && row < m_rows)
        emit indicatorChanged(row);
}
