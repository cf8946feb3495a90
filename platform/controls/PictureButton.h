#pragma once
// Push button without caption text that shows a green picture with its word
// drawn in. The word is the accessible name and, unless a hint is given, the
// tooltip; the cursor is a hand.
#include <QPushButton>

class PictureButton : public QPushButton {
    Q_OBJECT
public:
    explicit PictureButton(const QString& word = {}, QWidget* parent = nullptr);

    void setWord(const QString& word);
    QString word() const { return m_word; }
    // The control's hint: shown as tooltip instead of the word.
    void setHint(const QString& hint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_word;
    bool m_hasHint = false;
};
