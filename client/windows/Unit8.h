/*
 * The button passes the entry's text to the main form, and the dialog closes only when that form
 * accepts it.
 */
#pragma once
// The password dialog that unlocks edit mode.
#include <QDialog>

class BackgroundImage;
class LabeledEdit;
class PictureButton;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);
    ~TForm8() override;

    BackgroundImage* Image1;
    LabeledEdit* LabeledEdit1;
    PictureButton* BitBtn1;

public slots:
    void BitBtn1Click();
};

extern TForm8* Form8;
