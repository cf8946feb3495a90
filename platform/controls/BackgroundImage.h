#pragma once
// A widget that lies beneath every other control of its parent and shows the
// common background picture stretched to fill the parent.
#include <QPixmap>
#include <QWidget>

class BackgroundImage : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundImage(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fillParent();

    QPixmap m_scaled; // the picture at the current size, drawn once per resize
};
