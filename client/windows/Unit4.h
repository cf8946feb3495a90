#pragma once
// The add dialog: a new client (then, if wished, a car), or a car for the
// client chosen in its list, which is the main window's client list too.
#include <QDialog>

class BackgroundImage;
class DBGrid;
class DBText;
class LabeledEdit;
class PictureButton;
class QGroupBox;
class QLabel;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    BackgroundImage* Image1;
    // Client panel.
    QGroupBox* GroupBox2;
    LabeledEdit* LabeledEdit1;
    LabeledEdit* LabeledEdit2;
    LabeledEdit* LabeledEdit3;
    LabeledEdit* LabeledEdit4;
    PictureButton* BitBtn2;
    // Car panel.
    QGroupBox* GroupBox1;
    DBGrid* DBGrid1;
    QLabel* Label1;
    DBText* DBText1;
    LabeledEdit* LabeledEdit5;
    LabeledEdit* LabeledEdit6;
    LabeledEdit* LabeledEdit7;
    LabeledEdit* LabeledEdit8;
    PictureButton* BitBtn1;
    // The maker the VIN's first three characters name, under the VIN edit.
    QLabel* VinMakerLabel;

public slots:
    void BitBtn2Click();
    void BitBtn1Click();

private:
    void buildClientPanel();
    void buildCarPanel();
    // Asks before a client or car that repeats a stored one, and before a VIN
    // that fails the offline checks; true when it may be stored.
    bool clientAccepted();
    bool carAccepted();
};

extern TForm4* Form4;
