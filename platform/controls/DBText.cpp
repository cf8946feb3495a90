/*
 * Shows one field of the dataset's current row in a label. Each signal of the link, and each new
 * field name, leads to showField, which reads the text from the dataset again, so only the field
 * name is stored here.
 */
#include "DBText.h"

#include "Dataset.h"

DBText::DBText(QWidget* parent) : QLabel(parent)
{
    for (auto signal : {&DataLink::dataSetChanged, &DataLink::activeChanged, &DataLink::rowsReset, &DataLink::stateChanged})
        connect(&m_link, signal, this, &DBText::showField);
    // These two carry a row number, so their pointer type differs from the four in the list above.
    connect(&m_link, &DataLink::currentChanged, this, &DBText::showField);
    connect(&m_link, &DataLink::rowChanged, this, &DBText::showField);
}

void DBText::setDataSource(DataSource* source)
{
    m_link.setDataSource(source);
}

void DBText::setDataField(const QString& field)
{
    m_field = field;
    showField();
}

void DBText::showField()
{
    const Dataset* ds = m_link.dataSet();
    // Stays -1 for a closed dataset or an unknown field name, which empties the label.
    const int field = m_link.active() ? ds->fieldIndex(m_field) : -1;
    setText(field >= 0 && ds->recNo() >= 0 ? ds->displayText(ds->recNo(), field) : QString());
}
