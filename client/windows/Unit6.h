#pragma once
// The chart window: the archive lines as bars of ordered quantities. Its chart
// follows the archive query for the whole run, shown or not, so opening the
// window does no work of its own.
#include <QDialog>

class BackgroundImage;
class DBChart;
class PictureButton;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);
    ~TForm6() override;

    BackgroundImage* Image1;
    DBChart* DBChart1;
    PictureButton* BitBtn1;

public slots:
    void BitBtn1Click();
};

extern TForm6* Form6;
