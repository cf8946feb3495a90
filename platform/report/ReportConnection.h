#pragma once
// Exposes one dataset to a report under the connection's name. A run reads it
// by name: a closed dataset is opened for the run and closed again, and an
// open one keeps its current row and state, since rows are read by position.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "DataSource.h"
#include "Dataset.h"

class ReportConnection : public QObject {
    Q_OBJECT
public:
    ReportConnection(const QString& name, Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataSet() const { return m_dataset; }
    void setDataSet(Dataset* dataset) { m_dataset = dataset; }

    struct Rows {
        QStringList fields;
        QList<QStringList> values; // as the grids show them, field by field
        int current = -1;          // the dataset's current row, -1 if none
    };
    // Every visible row from the first; throws DatabaseError when the dataset cannot be read.
    Rows read() const;

private:
    QPointer<Dataset> m_dataset;
};
