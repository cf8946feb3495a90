#pragma once
// The grid's column titles. A reset of the rows (a detail following its
// master) leaves the columns as they were: the header then keeps its
// sections and its picture instead of laying out and repainting itself on
// every move. A reset that changes the columns or their titles is the
// plain header's.
#include <QHeaderView>
#include <QStringList>

class ColumnHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ColumnHeader(QWidget* parent);

    void setModel(QAbstractItemModel* model) override;
    void reset() override;

private:
    QStringList titles() const;

    QStringList m_titles;
};
