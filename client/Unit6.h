#pragma once
// The chart window: the archive lines as bars of ordered quantities.
#include <QDialog>

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);
    ~TForm6() override;
};

extern TForm6* Form6;
