#pragma once
// The mini browser: web pages inside Kolvatur, shown beside the main window.
#include <QWidget>

class TForm9 : public QWidget {
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);
    ~TForm9() override;
};

extern TForm9* Form9;
