#pragma once
// The add dialog: a new client with a car, or a car for the selected client.
#include <QDialog>

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;
};

extern TForm4* Form4;
