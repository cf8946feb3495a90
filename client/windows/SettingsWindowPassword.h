#pragma once
// The edit-mode password asked before the settings window opens: Enter is
// OK, Escape cancels, and only the password as typed leaves it.
#include <QDialog>

class BackgroundImage;
class LabeledEdit;
class PictureButton;

class SettingsWindowPassword : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindowPassword(QWidget* parent = nullptr);
    QString entry() const;

    BackgroundImage* Image1;
    LabeledEdit* LabeledEdit1;
    PictureButton* OkButton;
    PictureButton* CancelButton;
};
