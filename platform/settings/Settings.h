#pragma once
// Kolvatur's configuration: one INI file, Kolvatur.ini, in the user's
// configuration folder (XDG_CONFIG_HOME moves it). Nothing here has a built-in
// value: a missing key reads as empty and the caller says what is missing.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

class Settings {
public:
    // The file the program reads: <config folder>/Kolvatur/Kolvatur.ini.
    static QString defaultPath();

    explicit Settings(const QString& path = defaultPath());
    QString path() const;
    bool exists() const;

    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    QStringList list(const QString& key) const;
    void setList(const QString& key, const QStringList& values);
    void sync();
    // Writes every change to the file at once (QSettings replaces the file
    // whole, so a crash leaves the old or the new one) and throws
    // std::runtime_error naming the file when it cannot be written.
    void save();

    // Keys, grouped as in the file.
    static constexpr const char* DatabaseDriver = "Database/Driver";
    static constexpr const char* DatabaseFile = "Database/File";
    static constexpr const char* DatabaseHost = "Database/Host";
    static constexpr const char* DatabasePort = "Database/Port";
    static constexpr const char* DatabaseName = "Database/Name";
    static constexpr const char* DatabaseUser = "Database/User";
    static constexpr const char* DatabaseSslMode = "Database/SslMode";
    static constexpr const char* DatabaseSslRootCert = "Database/SslRootCert";
    static constexpr const char* Workstation = "Database/Workstation";
    static constexpr const char* CarStoreFolder = "CarStore/AliasFolder";
    static constexpr const char* CarStoreSchema = "CarStore/Schema"; // on a server: the car store's schema
    static constexpr const char* ReportProjectFile = "Report/ProjectFile";
    static constexpr const char* EditModePassword = "EditMode/EditModePassword";
    static constexpr const char* ShopWebAddress = "Web/ShopWebAddress";
    static constexpr const char* BrowserPresets = "Web/BrowserPresets";
    static constexpr const char* GamesRoot = "Games/Root";
    // Automatic daily backups: where they go and how many are kept (empty: the defaults, see AutoBackup).
    static constexpr const char* AutoBackupFolder = "Backup/Folder";
    static constexpr const char* AutoBackupKeep = "Backup/Keep";

private:
    std::unique_ptr<QSettings> m_settings;
};
