#pragma once
// The work-order check window: every current order line of every client with
// the client's name, so that lines left from an earlier order can be deleted
// before the work order is printed.
#include <QDialog>

class BackgroundImage;
class DBGrid;
class DBNavigator;
class PictureButton;
class QLabel;
class QShowEvent;

class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(QWidget* parent = nullptr);
    ~TForm10() override;

    BackgroundImage* Image1;
    DBGrid* DBGrid1;
    DBNavigator* DBNavigator1;
    QLabel* Label1;
    PictureButton* BitBtn1;
    PictureButton* BitBtn2;

public slots:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TForm10* Form10;
