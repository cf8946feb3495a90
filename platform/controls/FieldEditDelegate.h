#pragma once
// The grid's cell editor: no more characters than the field holds, numbers
// only in numeric fields, and every keystroke written to the field at once, so
// the row is in edit from the first key and a post from anywhere (the
// navigator) saves what is being typed. Escape puts the cell back as it was.
#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class DataSourceModel;
class QLineEdit;

class FieldEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FieldEditDelegate(DataSourceModel* model, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // As the base class draws, from a kept picture of the cell when it has one (CellPictures).
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct CellEdit {
        QPersistentModelIndex cell;
        QVariant original;
    };
    void writeThrough(QLineEdit* editor) const;
    void restoreOriginal(QObject* editor) const;

    DataSourceModel* m_model;
    mutable QHash<const QObject*, CellEdit> m_edits;
    mutable bool m_writing = false;
};
