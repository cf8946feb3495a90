#pragma once
// Line edit with its label just above it. The label is a sibling in the same
// parent that follows the edit's place, visibility and enabled state, so the
// edit keeps the position a window gives it, as any other control.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>


class LabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LabeledEdit(const QString& label = {}, QWidget* parent = nullptr);
    ~LabeledEdit() override;

    QLabel* editLabel() const { return m_label; }
    void setLabelText(const QString& text);
    QString labelText() const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeLabel();

    QPointer<QLabel> m_label;
};
