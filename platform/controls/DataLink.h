#pragma once
// Follows a data source and whichever dataset it points at, so a control binds
// once and keeps working when the source is re-pointed or the dataset goes away.
#include "DataSource.h"
#include "Dataset.h"

#include <QList>
#include <QObject>
#include <QPointer>

class DataLink : public QObject {
    Q_OBJECT
public:
    explicit DataLink(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    Dataset* dataSet() const { return m_dataset; }
    // A dataset is bound and open.
    bool active() const;

signals:
    void dataSetChanged();        // now bound to another dataset, or to none
    void activeChanged();         // the bound dataset opened or closed
    void rowsReset();             // the visible rows are another set
    void currentChanged(int row);
    void rowChanged(int row);
    void stateChanged();

private:
    void attach(Dataset* dataset);

    QPointer<DataSource> m_source;
    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_sourceConnections;
    QList<QMetaObject::Connection> m_datasetConnections;
};
