#pragma once
// The column widths of a data-aware grid. A column whose width the window
// did not choose is sized to its title and the values it has shown (the
// first rows of every read, capped by the field's size; in a grid that is
// typed in, room for a price at least); the stretch column takes what the
// others leave; all of them fit the grid's viewport (see ColumnFit). A width the clerk drags wins
// over that, survives every re-read and, for a grid whose window and grid
// both have names, is kept across restarts in ViewState.ini.
#include "ColumnFit.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class DataSourceModel;
class QTableView;
class ViewState;

class GridColumnWidths : public QObject {
    Q_OBJECT
public:
    GridColumnWidths(QTableView* view, DataSourceModel* model);
    ~GridColumnWidths() override;

    // The column, by field name, that takes the width the others leave.
    void setStretchColumn(const QString& field);
    // A new set of columns: dragged widths are read again from the kept state.
    void forgetDragged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void layout();
    void measureRows();
    ColumnFit::Column measureTitle(int column) const;
    int contentWidth(int column);
    int textWidth(const QString& text);
    bool surelyNarrower(const QString& text, int width);
    int capOf(int column) const;
    int room() const;
    void remember(int column, int newSize);
    QString fieldName(int column) const;
    QStringList fieldNames() const;
    QString gridKey() const;
    void loadDragged();

    QTableView* m_view;
    DataSourceModel* m_model;
    QString m_stretchField;
    QHash<QString, int> m_dragged; // by field name
    bool m_draggedLoaded = false;
    std::unique_ptr<ViewState> m_state;
    QList<ColumnFit::Column> m_measured; // what each column asked for so far
    QList<int> m_caps;                   // the most each column asks for
    QHash<QString, int> m_textWidths;    // pixels, by text shown
    std::vector<double> m_letterWidths;  // pixels, by letter below letterLimit
    QStringList m_measuredFields;
    bool m_applying = false;
};
