#pragma once
// The first start without a configuration: the user chooses a new shop on
// this computer, the demo shop or a shop on a PostgreSQL server, and the
// edit-mode password; OK makes it all (see FirstStartSetup), Cancel nothing.
#include "FirstStartSetup.h"

#include <QDialog>

class BackgroundImage;
class PictureButton;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;

class FirstStartDialog : public QDialog {
    Q_OBJECT
public:
    explicit FirstStartDialog(FirstStartSetup setup, QWidget* parent = nullptr);

    // Shows the dialog for the configuration at configPath; true once the shop is made.
    static bool setUp(const QString& configPath);

    // What the controls ask for now.
    FirstStartChoice choice() const;

    BackgroundImage* Image1;
    QRadioButton* NewShopChoice;
    QRadioButton* DemoChoice;
    QRadioButton* ServerChoice;
    QStackedWidget* StorePages;
    QLineEdit* HostEdit;
    QLineEdit* PortEdit;
    QLineEdit* DatabaseEdit;
    QLineEdit* UserEdit;
    QLineEdit* ServerPasswordEdit;
    PictureButton* CheckButton;
    QLabel* CheckResult;
    QStackedWidget* PasswordPages;
    QLineEdit* PasswordEdit;
    QLineEdit* PasswordAgainEdit;
    PictureButton* OkButton;
    PictureButton* CancelButton;

public slots:
    void CheckButtonClick();
    void accept() override;

private:
    QWidget* buildChoices();
    QWidget* buildStorePages();
    QWidget* buildServerPage();
    QWidget* buildPasswordPages();
    QWidget* buildButtons();
    void showChosenPages();
    ServerLogin login() const;

    FirstStartSetup m_setup;
};
