#pragma once
// The work-order check window: every current order line with its client.
#include <QDialog>

class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);
    ~TForm10() override;
};

extern TForm10* Form10;
