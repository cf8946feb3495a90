#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A control that shows a bitmap, the game's picture control: the play area draws into
// its bitmap, the hidden wall and food controls hold pictures to copy, and the snake's
// segments derive from it.
class PictureControl : public QWidget
{
    Q_OBJECT

public:
    explicit PictureControl(QWidget *parent = nullptr);

    // Marks the control's role among the window's controls (1 = snake segment).
    int Tag = 0;

    // Size the control to its picture whenever the picture changes.
    void setAutoSize(bool on);
    // Let the pixels of the picture's transparent colour (its bottom-left pixel) show
    // what lies beneath.
    void setTransparent(bool on);

    const QImage &picture() const { return picture_; }
    void setPicture(const QImage &picture);
    // Loads one of the game's bitmaps by name, without regard to case ("Segment").
    void loadFromResource(const QString &name);

    // Drawing into the bitmap; only the changed square is repainted.
    void fill(const QColor &color);
    void fillRect(const QRect &rect, const QColor &color);
    void draw(QPoint topLeft, const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pictureChanged();

    QImage picture_;
    QImage shown_;   // picture_ with the transparent colour cleared, when transparent
    bool autoSize_ = false;
    bool transparent_ = false;
};
