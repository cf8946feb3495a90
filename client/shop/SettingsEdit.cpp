#include "SettingsEdit.h"

#include "PasswordHash.h"
#include "Settings.h"
#include "StoreAdmin.h"
#include "Unit3.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>

namespace {
const QString sqliteDriver = QStringLiteral("QSQLITE");
const QString serverDriver = QStringLiteral("QPSQL");
const QString defaultCarSchema = QStringLiteral("kolvatur");

QString key(const char* k) { return QLatin1String(k); }

// A key the window edits, what it is called there, and whether the program takes it at once.
struct EditedKey {
    const char* key;
    const char* words;
    bool atOnce;
};

// The keys of the window; the store's keys are told as one.
const EditedKey editedKeys[] = {
    {Settings::ShopWebAddress, "адрес сайта магазина", true},
    {Settings::BrowserPresets, "адреса мини браузера", true},
    {Settings::ReportProjectFile, "файл наряд-заказа", true},
    {Settings::GamesRoot, "папка игр", true},
    {Settings::EditModePassword, "пароль режима изменения", true},
    {Settings::AutoBackupFolder, "папка резервных копий", false},
    {Settings::AutoBackupKeep, "число хранимых копий", false},
    {Settings::Workstation, "имя рабочего места", false},
};

const char* const storeKeys[] = {Settings::DatabaseDriver, Settings::DatabaseFile, Settings::CarStoreFolder,
                                 Settings::DatabaseHost,   Settings::DatabasePort, Settings::DatabaseName,
                                 Settings::DatabaseUser,   Settings::CarStoreSchema};

QString portText(int port) { return port > 0 ? QString::number(port) : QString(); }

QString keepProblem(const QString& keep)
{
    if (keep.isEmpty())
        return {};
    bool ok = false;
    const int count = keep.toInt(&ok);
    if (ok && count >= 1)
        return {};
    return QStringLiteral("Число хранимых резервных копий \"%1\" — не число от 1 и больше.").arg(keep);
}
}

SettingsEdit::SettingsEdit(QString configuration, FileCheck workOrderCheck)
    : m_configuration(std::move(configuration)), m_workOrderCheck(std::move(workOrderCheck))
{
}

ShopSettingsForm SettingsEdit::current() const
{
    const Settings s(m_configuration);
    ShopSettingsForm f;
    f.shopWebAddress = s.value(key(Settings::ShopWebAddress));
    f.browserPresets = s.list(key(Settings::BrowserPresets));
    f.workOrderFile = s.value(key(Settings::ReportProjectFile));
    f.backupFolder = s.value(key(Settings::AutoBackupFolder));
    f.backupKeep = s.value(key(Settings::AutoBackupKeep));
    f.gamesRoot = s.value(key(Settings::GamesRoot));
    f.workstation = s.value(key(Settings::Workstation));
    f.onServer = s.value(key(Settings::DatabaseDriver)) == serverDriver;
    f.storeFile = s.value(key(Settings::DatabaseFile));
    f.carFolder = s.value(key(Settings::CarStoreFolder));
    f.server.hosts = s.value(key(Settings::DatabaseHost));
    f.server.port = s.value(key(Settings::DatabasePort)).toInt();
    f.server.database = s.value(key(Settings::DatabaseName));
    f.server.user = s.value(key(Settings::DatabaseUser));
    return f;
}

// The first thing that keeps the form from being saved, in words for the clerk; empty when none.
QString SettingsEdit::problem(const ShopSettingsForm& form) const
{
    const QString driver = form.onServer ? serverDriver : sqliteDriver;
    if (!WorkstationName::fits(form.workstation, driver))
        return QStringLiteral("Имя рабочего места \"%1\" длиннее, чем журнал изменений хранит: не больше %2 знаков, "
                              "а на сервере не больше %3 байт (сейчас %4 знаков, %5 байт). Сократите его.")
            .arg(form.workstation)
            .arg(WorkstationName::maxCharacters())
            .arg(WorkstationName::serverBytes)
            .arg(form.workstation.size())
            .arg(form.workstation.toUtf8().size());
    if (const QString keep = keepProblem(form.backupKeep); !keep.isEmpty())
        return keep;
    // Checked when changed: a file that went missing since must not keep every other change from being saved.
    if (!form.workOrderFile.isEmpty() && form.workOrderFile != current().workOrderFile) {
        const QString refused = m_workOrderCheck(form.workOrderFile);
        if (!refused.isEmpty())
            return QStringLiteral("Файл наряд-заказа %1 не открывается: %2").arg(QDir::toNativeSeparators(form.workOrderFile), refused);
    }
    if (form.newPassword != form.newPasswordAgain)
        return QStringLiteral("Новый пароль режима изменения и его повтор не совпадают. Введите его дважды одинаково.");
    if (!form.onServer && (form.storeFile.trimmed().isEmpty() || form.carFolder.trimmed().isEmpty()))
        return QStringLiteral("Укажите файл хранилища магазина и папку хранилища автомобилей.");
    return {};
}

bool SettingsEdit::storeChanged(const ShopSettingsForm& form) const
{
    const ShopSettingsForm now = current();
    if (form.onServer != now.onServer)
        return true;
    if (!form.onServer)
        return form.storeFile != now.storeFile || form.carFolder != now.carFolder;
    return form.server.hosts != now.server.hosts || form.server.port != now.server.port
        || form.server.database != now.server.database || form.server.user != now.server.user;
}

void SettingsEdit::writeStoreKeys(Settings& target, const ShopSettingsForm& form) const
{
    const auto set = [&target](const char* k, const QString& value) {
        if (target.value(key(k)) != value)
            target.setValue(key(k), value);
    };
    set(Settings::DatabaseDriver, form.onServer ? serverDriver : sqliteDriver);
    if (form.onServer) {
        set(Settings::DatabaseHost, form.server.hosts.trimmed());
        set(Settings::DatabasePort, portText(form.server.port));
        set(Settings::DatabaseName, form.server.database.trimmed());
        set(Settings::DatabaseUser, form.server.user.trimmed());
        if (target.value(key(Settings::CarStoreSchema)).isEmpty())
            set(Settings::CarStoreSchema, defaultCarSchema);
    } else {
        set(Settings::DatabaseFile, form.storeFile.trimmed());
        set(Settings::CarStoreFolder, form.carFolder.trimmed());
    }
}

// Checks a new store and makes it when it does not exist yet, as
// "kolvatur-admin init" does; returns why it cannot be used, empty when it can.
QString SettingsEdit::prepareStore(const ShopSettingsForm& form) const
{
    bool create = false;
    if (form.onServer) {
        const ServerLoginCheck check = ServerLoginCheckRun::check(form.server);
        if (!check.ok)
            return QStringLiteral("Нет соединения с сервером: %1").arg(check.message);
        // libpq finds the password there when the stores are made and at every start.
        if (!form.server.password.isEmpty())
            PgPass::store(form.server);
        create = check.databaseMissing;
    } else {
        const QString carFile = QDir(form.carFolder.trimmed()).filePath(QStringLiteral("kolvaturParadox.db"));
        create = !QFileInfo::exists(form.storeFile.trimmed()) || !QFileInfo::exists(carFile);
    }
    if (!create)
        return {};
    // The stores are made from a configuration of their own: the real one is written only once they exist.
    QTemporaryDir scratch;
    Settings made(scratch.filePath(QStringLiteral("Kolvatur.ini")));
    const Settings configured(m_configuration);
    for (const char* k : storeKeys)
        made.setValue(key(k), configured.value(key(k)));
    made.setValue(key(Settings::Workstation), form.workstation);
    writeStoreKeys(made, form);
    StoreAdmin::createStores(made, form.server.password);
    return {};
}

SettingsEdit::Saved SettingsEdit::save(const ShopSettingsForm& form)
{
    Saved saved;
    saved.refusal = problem(form);
    if (!saved.refusal.isEmpty())
        return saved;
    const bool newStore = storeChanged(form);
    try {
        if (newStore || (form.onServer && !form.server.password.isEmpty()))
            saved.refusal = prepareStore(form);
        if (!saved.refusal.isEmpty())
            return saved;

        const ShopSettingsForm now = current();
        // A settings object of this save only: one that failed to write holds nothing for a later sync.
        Settings target(m_configuration);
        const auto set = [&](const char* k, const QString& value, const QString& was) {
            if (value != was) {
                target.setValue(key(k), value);
                saved.changedKeys << key(k);
            }
        };
        set(Settings::ShopWebAddress, form.shopWebAddress.trimmed(), now.shopWebAddress);
        if (form.browserPresets != now.browserPresets) {
            target.setList(key(Settings::BrowserPresets), form.browserPresets);
            saved.changedKeys << key(Settings::BrowserPresets);
        }
        set(Settings::ReportProjectFile, form.workOrderFile, now.workOrderFile);
        set(Settings::AutoBackupFolder, form.backupFolder.trimmed(), now.backupFolder);
        set(Settings::AutoBackupKeep, form.backupKeep.trimmed(), now.backupKeep);
        set(Settings::GamesRoot, form.gamesRoot.trimmed(), now.gamesRoot);
        set(Settings::Workstation, form.workstation, now.workstation);
        if (!form.newPassword.isEmpty()) {
            target.setValue(key(Settings::EditModePassword), PasswordHash::make(form.newPassword));
            saved.changedKeys << key(Settings::EditModePassword);
        }
        if (newStore) {
            writeStoreKeys(target, form);
            saved.changedKeys << key(Settings::DatabaseDriver);
        }
        target.save();
    } catch (const std::exception& e) {
        saved.refusal = QString::fromUtf8(e.what());
        saved.changedKeys.clear();
        return saved;
    }
    for (const EditedKey& k : editedKeys) {
        if (saved.changedKeys.contains(key(k.key)))
            (k.atOnce ? saved.atOnce : saved.nextStart) << QString::fromUtf8(k.words);
    }
    if (newStore)
        saved.nextStart << QStringLiteral("хранилище");
    return saved;
}
