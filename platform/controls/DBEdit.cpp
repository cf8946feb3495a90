#include "DBEdit.h"

#include "DatabaseError.h"
#include "Dataset.h"
#include "FieldText.h"

#include <QRegularExpressionValidator>

namespace {
constexpr int unlimited = 32767; // QLineEdit's own default

QValidator* numberValidator(FieldType type, QObject* parent)
{
    if (type == FieldType::Text)
        return nullptr;
    const QString pattern = type == FieldType::Integer ? QStringLiteral("[-+]?\\d*")
                                                       : QStringLiteral("[-+]?\\d*([.,]\\d*)?([eE][-+]?\\d*)?");
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}
}

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    for (auto signal : {&DataLink::dataSetChanged, &DataLink::activeChanged, &DataLink::rowsReset, &DataLink::stateChanged})
        connect(&m_link, signal, this, &DBEdit::showField);
    connect(&m_link, &DataLink::currentChanged, this, &DBEdit::showField);
    connect(&m_link, &DataLink::rowChanged, this, &DBEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::writeField);
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::revertInvalidText);
    showField();
}

void DBEdit::setDataSource(DataSource* source)
{
    m_link.setDataSource(source);
}

void DBEdit::setDataField(const QString& field)
{
    m_field = field;
    showField();
}

int DBEdit::fieldIndex() const
{
    return m_link.active() ? m_link.dataSet()->fieldIndex(m_field) : -1;
}

void DBEdit::showField()
{
    if (m_writing)
        return;
    const int field = fieldIndex();
    applyFieldLimits(field);
    const Dataset* ds = m_link.dataSet();
    const bool hasRow = field >= 0 && ds->recNo() >= 0;
    setText(hasRow ? ds->displayText(ds->recNo(), field) : QString());
}

void DBEdit::applyFieldLimits(int field)
{
    delete validator();
    if (field < 0) {
        setReadOnly(true);
        setMaxLength(unlimited);
        return;
    }
    const Dataset* ds = m_link.dataSet();
    const FieldDef& def = ds->field(field);
    setReadOnly(def.readOnly || !ds->canModify());
    setMaxLength(def.size > 0 ? def.size : unlimited);
    setValidator(numberValidator(def.type, this));
}

void DBEdit::writeField(const QString& text)
{
    const int field = fieldIndex();
    if (field < 0)
        return;
    Dataset* ds = m_link.dataSet();
    m_writing = true;
    try {
        if (ds->state() == Dataset::State::Browse)
            ds->edit(); // starts a new record when there is no row to edit
        // A number half typed ("-", "1e") waits for the next key.
        QVariant value;
        try {
            value = FieldText::parse(ds->field(field), text);
        } catch (const DatabaseError&) {
            m_writing = false;
            return;
        }
        ds->setValue(field, value);
    } catch (...) {
        m_writing = false;
        showField();
        throw;
    }
    m_writing = false;
}

// Leaving the edit with a number that never became valid shows the field again.
void DBEdit::revertInvalidText()
{
    const int field = fieldIndex();
    const Dataset* ds = m_link.dataSet();
    if (field < 0 || ds->recNo() < 0 || isReadOnly())
        return;
    if (text() != ds->displayText(ds->recNo(), field))
        showField();
}
