#include "DBGrid.h"

#include "ControlErrors.h"
#include "ColumnHeader.h"
#include "CsvWriter.h"
#include "Dataset.h"
#include "FieldEditDelegate.h"
#include "GridColumnWidths.h"
#include "MessageBoxes.h"
#include "RowIndicatorHeader.h"
#include "SteadyScrollBar.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStandardPaths>

namespace {
constexpr int indicatorWidth = 14;
}

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_model(new DataSourceModel(this)), m_contextMenu(new QMenu(this))
{
    QAction* saveCsv = m_contextMenu->addAction(saveToCsvText());
    saveCsv->setObjectName(QStringLiteral("SaveToCsv"));
    connect(saveCsv, &QAction::triggered, this, &DBGrid::askAndSaveToCsv);
    // A closed dataset shows no columns: there is nothing to save.
    connect(m_contextMenu, &QMenu::aboutToShow, this, [this, saveCsv] { saveCsv->setEnabled(m_model->columnCount() > 0); });

    setModel(m_model);
    setItemDelegate(new FieldEditDelegate(m_model, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    // Every row the same height and no sizing from contents: a million rows
    // then cost no more than a hundred.
    auto* indicators = new RowIndicatorHeader(indicatorWidth, fontMetrics().height() + 4, this);
    setVerticalHeader(indicators);
    connect(m_model, &DataSourceModel::indicatorChanged, indicators, &RowIndicatorHeader::repaintRow);
    setHorizontalHeader(new ColumnHeader(this));
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    // Shown whatever the row count, as a data grid's is: a bar that came and
    // went with the master's rows laid the grid out anew and repainted it,
    // and what lies under it, on many a client move.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
    // Each bar fills the strip that holds it: its repaint needs nothing beneath.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        bar->parentWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Made before the grid follows a reset, so the current cell is scrolled
    // to with the columns at their new widths.
    m_widths = new GridColumnWidths(this, m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::followDataset);
    // An editor open on a row whose content is replaced must not write into
    // the new row: it goes unsaved, as a reset drops it. While rows go and
    // come, the view moves its current cell on its own; the dataset's
    // current row is the one it then follows.
    connect(m_model, &DataSourceModel::rowsAboutToBeReplaced, this, [this] {
        if (state() == QAbstractItemView::EditingState)
            reset();
        m_following = true;
    });
    connect(m_model, &DataSourceModel::rowsReplaced, this, &DBGrid::followReplacedRows);
    connect(m_model, &DataSourceModel::currentRowChanged, this, &DBGrid::followDataset);
}

void DBGrid::setDataSource(DataSource* source)
{
    m_model->setDataSource(source);
}

void DBGrid::setColumns(const QList<GridColumn>& columns)
{
    m_widths->forgetDragged();
    m_model->setColumns(columns);
}

void DBGrid::setStretchColumn(const QString& field)
{
    m_widths->setStretchColumn(field);
}

void DBGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                   | QAbstractItemView::EditKeyPressed);
}

Dataset* DBGrid::activeDataset() const
{
    Dataset* ds = m_model->dataSet();
    return ds && ds->active() ? ds : nullptr;
}

void DBGrid::followDataset()
{
    Dataset* ds = activeDataset();
    const int row = ds ? ds->recNo() : -1;
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    if (currentIndex().row() == row)
        return;
    const int column = std::max(0, currentIndex().column());
    m_following = true;
    setCurrentIndex(m_model->index(row, column));
    m_following = false;
    scrollTo(currentIndex());
}

// New rows start at their top, as after a reset.
void DBGrid::followReplacedRows()
{
    m_following = false;
    followDataset();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class commits an open editor into the previous row first.
    QTableView::currentChanged(current, previous);
    Dataset* ds = activeDataset();
    if (m_following || !ds || !current.isValid() || current.row() == ds->recNo())
        return;
    // A row that cannot be saved keeps the dataset where it is, and the grid with it.
    if (!ControlErrors::guard(this, [&] { ds->moveTo(current.row()); }))
        followDataset();
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (!handleDataKey(event))
        QTableView::keyPressEvent(event);
}

template <typename Action>
void DBGrid::runDataAction(Action&& action)
{
    if (!ControlErrors::guard(this, std::forward<Action>(action)))
        followDataset();
}

bool DBGrid::handleDataKey(QKeyEvent* event)
{
    Dataset* ds = activeDataset();
    if (!ds || isReadOnly() || !ds->canModify())
        return false;
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        runDataAction([ds] { ds->insert(); });
        return true;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        if (ds->recordCount() > 0 && MessageBoxes::confirmDelete(this))
            runDataAction([ds] { ds->deleteRecord(); });
        return true;
    }
    // Escape drops the pending change of the row: always a way out of a
    // change that cannot be written.
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && ds->state() != Dataset::State::Browse) {
        runDataAction([ds] { ds->cancel(); });
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- CSV export

void DBGrid::contextMenuEvent(QContextMenuEvent* event)
{
    m_contextMenu->popup(event->globalPos());
    event->accept();
}

QList<int> DBGrid::shownColumns() const
{
    QList<int> columns;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

void DBGrid::askAndSaveToCsv()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить в CSV"),
                                                QDir(folder).filePath(QStringLiteral("Таблица.csv")),
                                                QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".csv");
    saveToCsv(path);
}

// Cells are written as the grid shows them (numbers in the clerk's locale):
// the file holds what the clerk saw, and a spreadsheet of the same locale reads
// the numbers back as numbers.
bool DBGrid::saveToCsv(const QString& path)
{
    const QList<int> columns = shownColumns();
    CsvWriter csv(path);
    bool written = csv.open();
    if (written) {
        QStringList fields;
        for (int c : columns)
            fields << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        csv.writeRow(fields);
        for (int row = 0; row < m_model->rowCount(); ++row) {
            fields.clear();
            for (int c : columns)
                fields << m_model->data(m_model->index(row, c), Qt::DisplayRole).toString();
            csv.writeRow(fields);
        }
        written = csv.commit();
    }
    if (!written)
        MessageBoxes::showError(QStringLiteral("The table cannot be saved to %1: %2")
                                    .arg(QDir::toNativeSeparators(path), csv.errorString()),
                                this);
    return written;
}
