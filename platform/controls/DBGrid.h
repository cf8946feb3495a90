#pragma once
// Data-aware grid: shows the visible rows of a data source's dataset with a row
// indicator, keeps its current row and the dataset's current row together, and
// edits, inserts (Insert) and deletes (Ctrl+Del, after "Delete record?") rows
// unless it is read-only.
#include "DataSourceModel.h"

#include <QTableView>
#include <QHash>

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool handleDataKey(QKeyEvent* event);
    // Runs a change of the dataset; a failure is reported and the grid follows the dataset.
    template <typename Action>
    void runDataAction(Action&& action);
    void followDataset();
    void applyWidths();
    void rememberWidth(int column, int oldSize, int newSize);
    QString columnKey(int column) const;
    Dataset* activeDataset() const;

    DataSourceModel* m_model;
    QHash<QString, int> m_userWidths; // dragged widths by column title
    bool m_following = false;      // the view moves because the dataset did
    bool m_applyingWidths = false;
};
