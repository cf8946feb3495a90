#pragma once
// Table model over the visible rows of a data source's dataset. It copies no
// rows: every cell is read from the dataset when the view paints it, so a
// million rows cost nothing until they scroll into view. The vertical header
// carries the row indicator (current row, editing, inserting).
#include "DataLink.h"
#include "GridColumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <vector>

class DataSourceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSourceModel(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_link.dataSource(); }
    Dataset* dataSet() const { return m_link.dataSet(); }
    // Empty list = every field that is not hidden, in the dataset's order.
    void setColumns(const QList<GridColumn>& columns);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Field index behind a column, -1 when none.
    int fieldOf(int column) const;
    // Width in characters the column asks for.
    int widthOf(int column) const;
    // True when the window gave the column its width; otherwise the width is
    // the field's own and the grid may size the column to its content.
    bool widthChosen(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Indicator texts of the vertical header.
    static QString currentMarker() { return QStringLiteral("\u25B6"); }
    static QString editMarker() { return QStringLiteral("I"); }
    static QString insertMarker() { return QStringLiteral("*"); }

signals:
    // The dataset's current row moved; the view follows it.
    void currentRowChanged(int row);
    // The row indicator of this row changed (the current row left or reached
    // it, or its editing state changed); the view repaints that header section.
    void indicatorChanged(int row);
    // The rows were replaced under the same columns (a master's move): told
    // before the model announces the rows removed, added and changed, and
    // after; views forget an open editor first, as a reset would make them.
    void rowsAboutToBeReplaced();
    void rowsReplaced();

private:
    struct Column {
        int field;
        QString title;
        int width;
        bool chosen;
        bool operator==(const Column&) const = default;
    };
    void rebuild();
    void replaceRows();
    std::vector<Column> resolvedColumns() const;
    void onCurrentChanged(int row);
    void onRowChanged(int row);
    void markIndicator(int row);
    bool hasRow(int row) const;

    DataLink m_link;
    QList<GridColumn> m_wanted;
    std::vector<Column> m_columns;
    int m_rows = 0;
    int m_indicatorRow = -1;
    bool m_readOnly = false;
};
