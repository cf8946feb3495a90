#pragma once
// Binds controls and detail links to a dataset; pointing it at another
// dataset moves everything bound to it along.
#include <QObject>
#include <QPointer>

class Dataset;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString& name, QObject* parent = nullptr);
    Dataset* dataSet() const { return m_dataset; }
    void setDataSet(Dataset* dataset);

signals:
    void dataSetChanged(Dataset* dataset);

private:
    QPointer<Dataset> m_dataset;
};
