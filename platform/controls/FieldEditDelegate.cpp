/*
 * Edits a grid cell in a line edit whose text reaches the dataset while it is typed. createEditor
 * records the cell and its starting value in m_edits; each user edit then runs writeThrough, which
 * passes valid text to the model's setData. Escape runs restoreOriginal, which writes the recorded
 * value back. m_writing is set during a write so that the change it causes does not refill the
 * editor.
 */
#include "FieldEditDelegate.h"

#include "CellPictures.h"
#include "ControlErrors.h"
#include "DataSourceModel.h"
#include "Dataset.h"
#include "FieldText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

FieldEditDelegate::FieldEditDelegate(DataSourceModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* FieldEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const int field = m_model->fieldOf(index.column());
    if (field < 0)
        return editor;
    const FieldDef& def = m_model->dataSet()->field(field);
    if (def.size > 0)
        editor->setMaxLength(def.size);
    if (def.type != FieldType::Text)
        editor->setValidator(FieldText::validator(def.type, editor));
    // The persistent index follows its row through inserts and removals and turns invalid when the
    // row goes or the model resets; both users of the entry check that.
    m_edits.insert(editor, {QPersistentModelIndex(index), m_model->dataSet()->value(index.row(), field)});
    connect(editor, &QObject::destroyed, this, [this, editor] { m_edits.remove(editor); });
    // textEdited fires for the user's typing but not for setText, so filling the editor writes
    // nothing back.
    connect(editor, &QLineEdit::textEdited, this, [this, editor] { writeThrough(editor); });
    return editor;
}

void FieldEditDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    CellPictures::draw(painter, cell, option.widget);
}

void FieldEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Our own write-through comes back as a change of the row; showing the
    // stored value would turn "2." into "2" and throw the cursor to the end.
    if (!m_writing)
        QStyledItemDelegate::setEditorData(editor, index);
}

void FieldEditDelegate::writeThrough(QLineEdit* editor) const
{
    const auto it = m_edits.constFind(editor);
    if (it == m_edits.constEnd() || !it->cell.isValid())
        return;
    // A number half typed ("-", "1e") waits for the next key; Enter or leaving
    // the cell still refuses it.
    const FieldDef& def = m_model->dataSet()->field(m_model->fieldOf(it->cell.column()));
    if (!FieldText::isValid(def, editor->text()))
        return;
    const QScopedValueRollback<bool> writing(m_writing, true);
    m_model->setData(it->cell, editor->text(), Qt::EditRole);
}

void FieldEditDelegate::restoreOriginal(QObject* editor) const
{
    const auto it = m_edits.constFind(editor);
    if (it == m_edits.constEnd() || !it->cell.isValid())
        return;
    Dataset* ds = m_model->dataSet();
    const int field = m_model->fieldOf(it->cell.column());
    // setValue takes no row, so the edited row must still be the current one. With 5 recorded and
    // 12 typed, 5 is written back; in Browse state nothing is written.
    if (ds->state() != Dataset::State::Browse && ds->recNo() == it->cell.row() && ds->value(field) != it->original)
        ControlErrors::guard(qobject_cast<QWidget*>(editor), [&] { ds->setValue(field, it->original); });
}

bool FieldEditDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Restores before the base class handles Escape and closes the editor.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        restoreOriginal(object);
    return QStyledItemDelegate::eventFilter(object, event);
}
