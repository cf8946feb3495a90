#pragma once
// The password dialog that unlocks edit mode.
#include <QDialog>

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);
    ~TForm8() override;
};

extern TForm8* Form8;
