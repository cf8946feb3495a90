#pragma once
// Data-aware line edit for one field of the current row. Typing puts the
// dataset in edit (or, when it has no rows, starts a new record) and writes
// each change into the field at once, so a post from anywhere saves it;
// Escape cancels the pending change of the row.
#include "DataLink.h"

#include <QLineEdit>
#include <optional>

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& field);
    QString dataField() const { return m_field; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int fieldIndex() const;
    void showField();
    void applyFieldLimits(int field);
    void writeField(const QString& text);
    void revertInvalidText();

    DataLink m_link;
    QString m_field;
    std::optional<FieldType> m_validatorType;
    bool m_writing = false; // our own write must not repaint the text being typed
};
