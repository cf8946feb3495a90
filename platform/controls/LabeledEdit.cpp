/*
 * Keeps a separate label widget in step with a line edit. Each move, resize, show, hide,
 * reparenting or enabling of the edit arrives as an event, which the base class handles first and
 * the label then follows.
 */
#include "LabeledEdit.h"

#include <QEvent>
#include <QLabel>

namespace {
constexpr int labelGap = 3;
}

LabeledEdit::LabeledEdit(const QString& label, QWidget* parent) : QLineEdit(parent), m_label(new QLabel(label, parent))
{
    m_label->setBuddy(this);
    // Hidden until showEvent, so the label never appears before its edit.
    m_label->setVisible(false);
    placeLabel();
}

LabeledEdit::~LabeledEdit()
{
    // The label belongs to the parent, not to this edit. If the parent deleted it first, the
    // QPointer is null and nothing happens.
    delete m_label;
}

void LabeledEdit::setLabelText(const QString& text)
{
    m_label->setText(text);
    placeLabel();
}

QString LabeledEdit::labelText() const
{
    return m_label->text();
}

void LabeledEdit::placeLabel()
{
    if (!m_label)
        return;
    m_label->adjustSize();
    // Left edges line up: with the edit at y 50 and a label 15 high, the label goes to y 32.
    m_label->move(x(), y() - m_label->height() - labelGap);
}

void LabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeLabel();
}

void LabeledEdit::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (m_label) {
        placeLabel();
        m_label->show();
    }
}

void LabeledEdit::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    // Hidden with its parent the label hides by itself; hidden alone it must follow.
    if (m_label && !isVisibleTo(parentWidget()))
        m_label->hide();
}

void LabeledEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (!m_label)
        return;
    if (event->type() == QEvent::ParentChange) {
        m_label->setParent(parentWidget());
        placeLabel();
        // setParent hides a widget, so visibility has to be set again afterwards.
        m_label->setVisible(isVisibleTo(parentWidget()));
    } else if (event->type() == QEvent::EnabledChange) {
        m_label->setEnabled(isEnabled());
    }
}
