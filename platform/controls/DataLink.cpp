/*
 * Relays the signals of a source's current dataset, so that controls connect to the link alone.
 * setDataSource watches the source, and attach binds each dataset the source reports. Each of them
 * drops its own recorded connections before it makes new ones.
 */
#include "DataLink.h"

#include "DataSource.h"
#include "Dataset.h"

DataLink::DataLink(QObject* parent) : QObject(parent) {}

bool DataLink::active() const
{
    return m_dataset && m_dataset->active();
}

void DataLink::setDataSource(DataSource* source)
{
    for (const auto& c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    m_source = source;
    if (source) {
        m_sourceConnections << connect(source, &DataSource::dataSetChanged, this, &DataLink::attach);
        // The source's end unbinds the dataset too, even if that dataset lives on.
        m_sourceConnections << connect(source, &QObject::destroyed, this, [this] { attach(nullptr); });
    }
    // Runs even for a null source, so listeners get dataSetChanged after each call.
    attach(source ? source->dataSet() : nullptr);
}

void DataLink::attach(Dataset* dataset)
{
    for (const auto& c : m_datasetConnections)
        disconnect(c);
    m_datasetConnections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_datasetConnections << connect(dataset, &Dataset::activeChanged, this, &DataLink::activeChanged);
        m_datasetConnections << connect(dataset, &Dataset::rowsReset, this, &DataLink::rowsReset);
        m_datasetConnections << connect(dataset, &Dataset::currentChanged, this, &DataLink::currentChanged);
        m_datasetConnections << connect(dataset, &Dataset::rowChanged, this, &DataLink::rowChanged);
        m_datasetConnections << connect(dataset, &Dataset::stateChanged, this, &DataLink::stateChanged);
        m_datasetConnections << connect(dataset, &QObject::destroyed, this, [this] { attach(nullptr); });
    }
    // Sent last: listeners read dataSet() at once and must find the new binding.
    emit dataSetChanged();
}
