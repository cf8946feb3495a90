/*
 * Emits dataSetChanged only when a different dataset is set, after storing the new pointer.
 */
#include "DataSource.h"

#include "Dataset.h"

DataSource::DataSource(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

void DataSource::setDataSet(Dataset* dataset)
{
    if (m_dataset == dataset)
        return;
    m_dataset = dataset;
    emit dataSetChanged(dataset);
}
