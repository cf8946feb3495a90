#pragma once
// The information dialog: the help view and the author view.
#include <QDialog>

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    ~TForm7() override;
};

extern TForm7* Form7;
