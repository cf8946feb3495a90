#pragma once
// The delete dialog: one car, or a client with all of the client's cars.
#include <QDialog>

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;
};

extern TForm5* Form5;
