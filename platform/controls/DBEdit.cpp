#include "DBEdit.h"

#include "ControlErrors.h"
#include "Dataset.h"
#include "FieldText.h"

#include <QKeyEvent>
#include <QValidator>

namespace {
constexpr int unlimited = 32767; // QLineEdit's own default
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
    if (field < 0) {
        setReadOnly(true);
        setMaxLength(unlimited);
        return;
    }
    const Dataset* ds = m_link.dataSet();
    const FieldDef& def = ds->field(field);
    setReadOnly(def.readOnly || !ds->canModify());
    setMaxLength(def.size > 0 ? def.size : unlimited);
    if (!m_validatorType || *m_validatorType != def.type) {
        delete validator();
        setValidator(FieldText::validator(def.type, this));
        m_validatorType = def.type;
    }
}

void DBEdit::writeField(const QString& text)
{
    const int field = fieldIndex();
    if (field < 0)
        return;
    Dataset* ds = m_link.dataSet();
    m_writing = true;
    const bool written = ControlErrors::guard(this, [&] {
        if (ds->state() == Dataset::State::Browse)
            ds->edit(); // starts a new record when there is no row to edit
        // A number half typed ("-", "1e") waits for the next key.
        if (FieldText::isValid(ds->field(field), text))
            ds->setValue(field, FieldText::parse(ds->field(field), text));
    });
    m_writing = false;
    if (!written)
        showField();
}

// Escape drops the pending change of the row, as in the grid: always a way
// out of a change that cannot be written.
void DBEdit::keyPressEvent(QKeyEvent* event)
{
    Dataset* ds = m_link.active() ? m_link.dataSet() : nullptr;
    if (event->key() == Qt::Key_Escape && ds && ds->state() != Dataset::State::Browse) {
        ControlErrors::guard(this, [ds] { ds->cancel(); });
        showField();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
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
