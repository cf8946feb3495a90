/*
 * Turns the first-start choice into a configuration with its stores, as one all-or-nothing run.
 * run() refuses a bad choice, an existing configuration or a failed server login before it writes,
 * then registers undo steps ahead of the changes they cover. The settings go to a staged file, the
 * stores are made from them, and a rename puts the configuration in place. An exception before
 * keep() unwinds through Rollback, which takes the steps back in reverse order.
 */
#include "FirstStartSetup.h"

#include "DemoSetup.h"
#include "InstallLayout.h"
#include "PasswordHash.h"
#include "Settings.h"
#include "StoreAdmin.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {
[[noreturn]] void fail(const QString& words)
{
    // The words travel as UTF-8, so whoever shows what() must read it as UTF-8 or the Russian
    // refusals come out garbled.
    throw std::runtime_error(words.toStdString());
}

// Undoes, newest first, what a setup that failed had made.
class Rollback {
public:
    Rollback() = default;
    // A copy would run the same undo steps a second time, even after keep() had cleared the
    // original.
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;
    // Runs during an exception's unwinding too. A destructor is noexcept by default, so an undo
    // step that throws would end the program.
    ~Rollback()
    {
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
            (*step)();
    }
    void add(std::function<void()> undo) { m_steps.push_back(std::move(undo)); }
    void keep() { m_steps.clear(); }

private:
    std::vector<std::function<void()>> m_steps;
};

// Registers the removal of what making `path` creates: the outermost of it
// and its folders that does not exist yet (a store file with its journals).
void removeWhenMade(Rollback& rollback, const QString& path)
{
    QString outermost;
    // Walks up until something exists. With /home/u present and /home/u/Kolvatur missing,
    // /home/u/Kolvatur/shop.sqlite ends at /home/u/Kolvatur, and that whole folder is what gets
    // removed.
    for (QFileInfo f(path); !f.exists() && !f.isRoot(); f.setFile(f.absolutePath()))
        outermost = f.absoluteFilePath();
    // The path itself was there beforehand, so it is not the setup's to remove.
    if (outermost.isEmpty())
        return;
    rollback.add([outermost] {
        // Whether it became a folder or a file can be told only now, since nothing stood there at
        // registration.
        if (QFileInfo(outermost).isDir()) {
            QDir(outermost).removeRecursively();
            return;
        }
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(outermost + QLatin1String(suffix));
    });
}

// The password line goes into libpq's file; a later failure puts the file back as it was.
void keepServerPassword(Rollback& rollback, const ServerLogin& login)
{
    if (login.password.isEmpty())
        return; // the server lets the user in without one, or the file has it already
    const QString file = PgPass::defaultPath();
    QFile old(file);
    const bool existed = old.exists();
    QByteArray before;
    if (existed) {
        // An unreadable file stops the setup here: without its old bytes it could not be put back.
        if (!old.open(QIODevice::ReadOnly))
            fail(QStringLiteral("%1 cannot be read: %2").arg(file, old.errorString()));
        before = old.readAll();
    }
    // Registered before PgPass::store, so that a store which throws partway is undone as well.
    rollback.add([file, existed, before] {
        if (!existed) {
            QFile::remove(file);
            return;
        }
        QSaveFile back(file);
        // The permissions are narrowed before the bytes go in, and the real file is replaced only
        // at commit. On Unix libpq ignores a password file that group or others can read.
        if (back.open(QIODevice::WriteOnly) && back.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            back.write(before);
            back.commit();
        }
    });
    PgPass::store(login, file);
}

QString workstationName()
{
    // Several counters on one server are told apart by it; the settings window renames it.
    const QString host = QSysInfo::machineHostName().left(WorkstationName::maxCharacters());
    return host.isEmpty() ? QStringLiteral("KASSA-1") : host;
}

void writeCommonKeys(Settings& settings, const QString& editPassword)
{
    const InstallLayout layout;
    settings.setValue(QLatin1String(Settings::Workstation), workstationName());
    settings.setValue(QLatin1String(Settings::GamesRoot), layout.gamesRoot());
    settings.setValue(QLatin1String(Settings::ReportProjectFile), layout.workOrderTemplate());
    settings.setValue(QLatin1String(Settings::EditModePassword), PasswordHash::make(editPassword));
}

void writeLocalStoreKeys(Settings& settings, const QDir& data)
{
    settings.setValue(QLatin1String(Settings::DatabaseDriver), QStringLiteral("QSQLITE"));
    settings.setValue(QLatin1String(Settings::DatabaseFile), data.filePath(QStringLiteral("shop.sqlite")));
    settings.setValue(QLatin1String(Settings::CarStoreFolder), data.filePath(QStringLiteral("kolvatur")));
}

void writeServerKeys(Settings& settings, const ServerLogin& login)
{
    const ConnectionParams p = login.params();
    settings.setValue(QLatin1String(Settings::DatabaseDriver), p.driver);
    settings.setValue(QLatin1String(Settings::DatabaseHost), p.host);
    // A port of zero or less is written as empty text, not as a number.
    settings.setValue(QLatin1String(Settings::DatabasePort), p.port > 0 ? QString::number(p.port) : QString());
    settings.setValue(QLatin1String(Settings::DatabaseName), p.database);
    settings.setValue(QLatin1String(Settings::DatabaseUser), p.user);
    settings.setValue(QLatin1String(Settings::CarStoreSchema), QStringLiteral("kolvatur"));
}
}

FirstStartSetup::FirstStartSetup(QString configPath, QString dataFolder)
    : m_configPath(std::move(configPath)), m_dataFolder(std::move(dataFolder))
{
}

QString FirstStartSetup::defaultDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Kolvatur"));
}

QString FirstStartSetup::refusal(const FirstStartChoice& choice)
{
    if (choice.store == FirstStartChoice::Store::Server && choice.login.database.trimmed().isEmpty())
        return QStringLiteral("Введите имя базы данных на сервере.");
    // The demo leaves before the password checks, so its empty password fields are no reason to
    // refuse.
    if (choice.store == FirstStartChoice::Store::Demo)
        return QString();
    if (choice.editPassword.isEmpty())
        return QStringLiteral("Введите пароль режима изменения.");
    if (choice.editPassword != choice.editPasswordAgain)
        return QStringLiteral("Пароли режима изменения не совпадают: введите один и тот же пароль дважды.");
    return QString();
}

void FirstStartSetup::run(const FirstStartChoice& choice)
{
    // Asked again here, so a caller that did not ask refusal() first still gets the same answer,
    // as an exception.
    const QString refused = refusal(choice);
    if (!refused.isEmpty())
        fail(refused);
    if (QFileInfo::exists(m_configPath))
        fail(QStringLiteral("The configuration %1 exists already").arg(m_configPath));
    // The server is asked before anything is written: its refusal leaves all as it was.
    if (choice.store == FirstStartChoice::Store::Server) {
        const ServerLoginCheck check = ServerLoginCheckRun::check(choice.login);
        if (!check.ok)
            fail(check.message);
    }

    Rollback rollback;
    const QDir data(m_dataFolder);
    if (choice.store != FirstStartChoice::Store::Server) {
        // Both paths must be looked at before the stores are made, as their absence now is what
        // marks them as the setup's own. If the data folder is missing, both calls register that
        // same folder and the second removal finds nothing left. The names repeat those in
        // writeLocalStoreKeys and must change with them.
        removeWhenMade(rollback, data.filePath(QStringLiteral("shop.sqlite")));
        removeWhenMade(rollback, data.filePath(QStringLiteral("kolvatur")));
    }
    // Written beside the configuration and renamed once the stores are made,
    // so the program never finds a configuration without its stores.
    const QString staged = m_configPath + QStringLiteral(".first-start");
    // Comes before mkpath, while a missing folder can still be told from one that was already
    // there.
    removeWhenMade(rollback, QFileInfo(m_configPath).absolutePath());
    QFile::remove(staged); // an earlier try's, cut short
    rollback.add([staged] { QFile::remove(staged); });
    if (!QDir().mkpath(QFileInfo(m_configPath).absolutePath()))
        fail(QStringLiteral("Cannot create the folder %1").arg(QFileInfo(m_configPath).absolutePath()));
    {
        // The inner block ends the life of the Settings object before the rename, and before the
        // undo steps when something throws.
        Settings settings(staged);
        switch (choice.store) {
        case FirstStartChoice::Store::Demo:
            DemoSetup::writeConfig(settings, m_dataFolder, InstallLayout().gamesRoot());
            break;
        case FirstStartChoice::Store::NewShop:
            writeLocalStoreKeys(settings, data);
            writeCommonKeys(settings, choice.editPassword);
            break;
        case FirstStartChoice::Store::Server:
            writeServerKeys(settings, choice.login);
            writeCommonKeys(settings, choice.editPassword);
            break;
        }
        settings.save();
        if (choice.store == FirstStartChoice::Store::Server)
            keepServerPassword(rollback, choice.login);
        if (choice.store == FirstStartChoice::Store::Demo) {
            const QString held = DemoSetup::fillStores(settings);
            // A table name here means no demo rows were added; the throw then drops the staged
            // configuration as well.
            if (!held.isEmpty())
                fail(QStringLiteral("The stores in %1 already hold data (table %2 has rows): no demo data was added. "
                                    "Choose a new shop to open them as they are")
                         .arg(QDir::toNativeSeparators(m_dataFolder), held));
        } else {
            StoreAdmin::createStores(settings, choice.login.password);
        }
    }
    // QFile::rename does not overwrite, so a configuration that appeared since the check at the
    // start makes this fail and the undo steps run.
    if (!QFile::rename(staged, m_configPath))
        fail(QStringLiteral("The configuration %1 could not be written").arg(m_configPath));
    // Must stay after the rename: dropping the steps earlier would leave stores behind without a
    // configuration if the rename failed.
    rollback.keep();
}
