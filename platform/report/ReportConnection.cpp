/*
 * Copies a dataset's fields and rows, read by index, into plain text lists that no longer depend
 * on the dataset once read() returns.
 */
#include "ReportConnection.h"

#include "Dataset.h"
#include "ReportError.h"

ReportConnection::ReportConnection(const QString& name, Dataset* dataset, QObject* parent)
    : QObject(parent), m_dataset(dataset)
{
    setObjectName(name);
}

ReportConnection::Rows ReportConnection::read() const
{
    // The QPointer turns null when the dataset is destroyed, so this catches a deleted dataset as
    // well as one not set.
    if (!m_dataset)
        throw ReportError(QStringLiteral("%1: no dataset is connected").arg(objectName()));
    Dataset& ds = *m_dataset;
    const bool wasOpen = ds.active();
    if (!wasOpen)
        ds.open();
    Rows rows;
    for (int f = 0; f < ds.fieldCount(); ++f)
        rows.fields << ds.field(f).name;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList line;
        for (int f = 0; f < ds.fieldCount(); ++f)
            line << ds.displayText(r, f);
        rows.values << line;
    }
    rows.current = ds.recNo();
    if (!wasOpen)
        ds.close();
    return rows;
}
