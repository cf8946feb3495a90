#pragma once
// The settings window: the shop's web address, the browser presets, the work
// order, the backups, the games, the workstation and the store, and a new
// edit-mode password, edited without touching Kolvatur.ini by hand.
#include "SettingsEdit.h"

#include <QDialog>

class BackgroundImage;
class PictureButton;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    // Opens the window behind the edit-mode password, unless edit mode is
    // unlocked already; a refused password opens nothing.
    static void openBehindPassword(QWidget* parent, bool editModeUnlocked);

    BackgroundImage* Image1;
    QLineEdit* ShopWebAddressEdit;
    QPlainTextEdit* BrowserPresetsEdit;
    QLineEdit* WorkOrderEdit;
    PictureButton* WorkOrderChoose;
    QLineEdit* GamesRootEdit;
    PictureButton* GamesRootChoose;
    QLineEdit* BackupFolderEdit;
    PictureButton* BackupFolderChoose;
    QLineEdit* BackupKeepEdit;
    QLineEdit* WorkstationEdit;
    QRadioButton* FileStoreRadio;
    QRadioButton* ServerStoreRadio;
    QLineEdit* StoreFileEdit;
    PictureButton* StoreFileChoose;
    QLineEdit* CarFolderEdit;
    PictureButton* CarFolderChoose;
    QLineEdit* HostEdit;
    QLineEdit* PortEdit;
    QLineEdit* DatabaseEdit;
    QLineEdit* UserEdit;
    QLineEdit* ServerPasswordEdit;
    PictureButton* CheckConnectionButton;
    QLineEdit* NewPasswordEdit;
    QLineEdit* NewPasswordAgainEdit;
    PictureButton* OkButton;
    PictureButton* CancelButton;

public slots:
    void OkButtonClick();
    void CheckConnectionButtonClick();

private:
    QWidget* buildShopPanel();
    QWidget* buildBackupPanel();
    QWidget* buildPasswordPanel();
    QWidget* buildStorePanel();
    QWidget* withChooser(QLineEdit* edit, PictureButton*& chooser, const char* name, bool folder, const QString& filter = {});
    void setStoreFieldsEnabled();
    void setTabOrders();
    void showValues(const ShopSettingsForm& form);
    ShopSettingsForm typed() const;
    ServerLogin typedLogin() const;
    void applyAtOnce(const SettingsEdit::Saved& saved, const ShopSettingsForm& form);

    SettingsEdit m_edit;
};
