#pragma once
// Data-aware grid: shows the visible rows of a data source's dataset with a row
// indicator, keeps its current row and the dataset's current row together, and
// edits, inserts (Insert) and deletes (Ctrl+Del, after "Delete record?") rows
// unless it is read-only. Its context menu saves the rows it shows as CSV.
// Its columns fit its width and keep the widths the clerk drags
// (GridColumnWidths).
#include "DataSourceModel.h"

#include <QTableView>

class GridColumnWidths;
class QMenu;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_model->dataSource(); }
    // Empty list = every field that is not hidden.
    void setColumns(const QList<GridColumn>& columns);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_model->isReadOnly(); }
    DataSourceModel* dataModel() const { return m_model; }
    // The column, by field name, that takes the width the others leave (the
    // long text one); see GridColumnWidths for how the columns are sized.
    void setStretchColumn(const QString& field);

    // Writes the rows the grid shows, its visible columns in their order and
    // their titles as the header, each cell as the grid shows it. A file that
    // cannot be written is reported in the error box; false then.
    bool saveToCsv(const QString& path);
    // The context menu's command: asks for the file, then saves.
    void askAndSaveToCsv();
    static QString saveToCsvText() { return QStringLiteral("Сохранить в CSV..."); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool handleDataKey(QKeyEvent* event);
    // Runs a change of the dataset; a failure is reported and the grid follows the dataset.
    template <typename Action>
    void runDataAction(Action&& action);
    void followReplacedRows();
    void followDataset();
    Dataset* activeDataset() const;
    // Model columns in the order the header shows them, hidden ones left out.
    QList<int> shownColumns() const;

    DataSourceModel* m_model;
    QMenu* m_contextMenu;
    GridColumnWidths* m_widths;
    bool m_following = false;      // the view moves because the dataset did
};
