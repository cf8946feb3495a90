#pragma once
// The settings window's work without a widget: the values read from the
// configuration, checked as a whole, and written in one atomic save of only
// the keys that changed. A refused check writes nothing anywhere.
#include "ServerLogin.h"

#include <QString>
#include <QStringList>
#include <functional>

class Settings;

// The values as the window shows and takes them.
struct ShopSettingsForm {
    QString shopWebAddress;
    QStringList browserPresets;
    QString workOrderFile; // empty: the installation's own work order
    QString backupFolder;  // empty: beside the store
    QString backupKeep;    // empty: the default count
    QString gamesRoot;     // empty: beside the program
    QString workstation;
    bool onServer = false;
    QString storeFile;     // on this computer: the shop's store file
    QString carFolder;     // on this computer: the car store's folder
    ServerLogin server;    // its password goes to the password file, never to the configuration
    QString newPassword;   // empty, with an empty repetition: the edit-mode password stays
    QString newPasswordAgain;
};

class SettingsEdit {
public:
    // Whether a work-order file opens as a report project: empty, or why not, naming the file.
    using FileCheck = std::function<QString(const QString& path)>;

    struct Saved {
        QString refusal;        // not empty: nothing was written, this says why
        QStringList changedKeys;
        QStringList atOnce;     // what changed and works at once, in the clerk's words
        QStringList nextStart;  // what changed and works from the next start
    };

    // `configuration`: the Kolvatur.ini to read and write.
    SettingsEdit(QString configuration, FileCheck workOrderCheck);

    ShopSettingsForm current() const;
    // Checks the form (the server's login on the server itself), creates a
    // store that does not exist yet, keeps a typed server password in the
    // password file, then writes the changed keys.
    Saved save(const ShopSettingsForm& form);

private:
    QString problem(const ShopSettingsForm& form) const;
    bool storeChanged(const ShopSettingsForm& form) const;
    QString prepareStore(const ShopSettingsForm& form) const;
    void writeStoreKeys(Settings& target, const ShopSettingsForm& form) const;

    QString m_configuration;
    FileCheck m_workOrderCheck;
};
