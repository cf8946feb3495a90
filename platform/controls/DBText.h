#pragma once
// Data-aware label: shows one field of the current row, never edits it.
#include "DataLink.h"

#include <QLabel>

class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& field);
    QString dataField() const { return m_field; }

private:
    void showField();

    DataLink m_link;
    QString m_field;
};
