// kolvatur-admin: the shop administrator's command-line tool.
//   kolvatur-admin init        creates the stores the configuration names
//                              (tables only, no rows); existing data is kept
//   kolvatur-admin init-demo   writes a demo configuration (if none exists)
//                              and fills the stores with demo data when
//                              every table of both is empty
//   kolvatur-admin set-edit-password
//                              reads the new edit-mode password from standard
//                              input (never from the command line, where
//                              others could read it) and stores its hash
//   kolvatur-admin backup FILE  writes both stores to one backup file
//   kolvatur-admin restore FILE replaces both stores with a backup's
//   kolvatur-admin backups      lists the automatic daily backups, newest first
//   kolvatur-admin audit [--since YYYY-MM-DD]
//                              prints the audit log of both stores
//   kolvatur-admin import-cars FILE.db
//                              adds the cars of an old Paradox car table
//   kolvatur-admin check       reports and drops what an unfinished server
//                              restore left, and checks both stores for
//                              damage (exit code 1 when one is damaged)
#include "AuditReport.h"
#include "BackupFolder.h"
#include "CarImportCommand.h"
#include "DatabaseError.h"
#include "DemoSetup.h"
#include "InstallLayout.h"
#include "PasswordHash.h"
#include "ServerBackup.h"
#include "Settings.h"
#include "StoreAdmin.h"
#include "StoreBackup.h"
#include "StoreCheck.h"
#include "StoreInUse.h"
#include "StoreSchema.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

#include <iostream>
#include <memory>
#include <string>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {
// Every command that writes the stores holds their lock as Kolvatur does, so
// a restore never switches a store under it (nor it writes into one put aside).
std::unique_ptr<StoreInUse> holdStores(const Settings& settings, const QString& command)
{
    if (!settings.exists())
        return nullptr;
    return std::make_unique<StoreInUse>(command, shopStoreParams(settings), StoreInUse::Mode::Shared);
}

int init(QTextStream& out, QTextStream& err)
{
    Settings settings;
    if (!settings.exists()) {
        err << "kolvatur-admin: there is no configuration " << settings.path()
            << "; write it first (see the README) or run \"kolvatur-admin init-demo\"\n";
        return 1;
    }
    const auto writing = holdStores(settings, QStringLiteral("init"));
    for (const QString& store : StoreAdmin::createStores(settings))
        out << "Store ready: " << store << "\n";
    return 0;
}

#ifdef Q_OS_UNIX
// Typing at a terminal shows nothing, as for any password.
class HiddenTyping {
public:
    HiddenTyping()
    {
        m_active = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
    }
    ~HiddenTyping()
    {
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    bool atTerminal() const { return m_active; }

private:
    termios m_saved{};
    bool m_active = false;
};
#else
struct HiddenTyping {
    bool atTerminal() const { return false; }
};
#endif

// The first line of standard input, without its line end.
QString readPasswordLine(QTextStream& err)
{
    HiddenTyping hidden;
    if (hidden.atTerminal()) {
        err << "New edit-mode password: ";
        err.flush();
    }
    std::string line;
    std::getline(std::cin, line);
    if (hidden.atTerminal())
        err << "\n";
    QString password = QString::fromLocal8Bit(line.c_str());
    if (password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

int setEditPassword(QTextStream& out, QTextStream& err)
{
    Settings settings;
    if (!settings.exists()) {
        err << "kolvatur-admin: there is no configuration " << settings.path()
            << "; write it first (see the README) or run \"kolvatur-admin init-demo\"\n";
        return 1;
    }
    const QString password = readPasswordLine(err);
    if (password.isEmpty()) {
        err << "kolvatur-admin: the password is empty; nothing was changed\n";
        return 1;
    }
    settings.setValue(QLatin1String(Settings::EditModePassword), PasswordHash::make(password));
    settings.sync();
    out << "The edit-mode password is set in " << settings.path() << "\n";
    return 0;
}

bool configured(const Settings& settings, QTextStream& err)
{
    if (settings.exists())
        return true;
    err << "kolvatur-admin: there is no configuration " << settings.path()
        << "; write it first (see the README) or run \"kolvatur-admin init-demo\"\n";
    return false;
}

int backup(const QString& file, QTextStream& out, QTextStream& err)
{
    Settings settings;
    if (!configured(settings, err))
        return 1;
    StoreBackup(settings).backup(file);
    out << "Both stores are backed up to " << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) << "\n";
    return 0;
}

int restore(const QString& file, QTextStream& out, QTextStream& err)
{
    Settings settings;
    if (!configured(settings, err))
        return 1;
    StoreBackup(settings).restore(file);
    out << "Both stores are restored from " << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) << "\n";
    return 0;
}

// The automatic backups with their time and size, the newest first: the
// file to give "restore" is the first line's.
int listBackups(QTextStream& out, QTextStream& err)
{
    Settings settings;
    if (!configured(settings, err))
        return 1;
    const BackupFolder folder(settings);
    const std::vector<BackupFolder::Backup> backups = folder.backups();
    if (backups.empty()) {
        out << "There are no automatic backups in " << QDir::toNativeSeparators(folder.path()) << "\n";
        return 0;
    }
    out << "Automatic backups in " << QDir::toNativeSeparators(folder.path()) << ", newest first:\n";
    for (const BackupFolder::Backup& backup : backups)
        out << "  " << backup.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  "
            << QLocale::c().formattedDataSize(backup.size, 1, QLocale::DataSizeTraditionalFormat) << "  "
            << QDir::toNativeSeparators(backup.path) << "\n";
    return 0;
}

// Each store's integrity (on a server: every table read through); false when one is damaged.
bool checkStores(const Settings& settings, QTextStream& out)
{
    bool whole = true;
    for (const auto& [store, schema] : {std::pair{shopStoreParams(settings), &StoreSchema::shop()},
                                        std::pair{carStoreParams(settings), &StoreSchema::cars()}}) {
        const QStringList damage = StoreCheck::damage(store, *schema);
        out << (damage.isEmpty() ? "Store whole: " : "Store DAMAGED: ") << StoreCheck::storeName(store) << "\n";
        for (const QString& line : damage)
            out << "  " << line << "\n";
        whole = whole && damage.isEmpty();
    }
    if (!whole)
        out << "Once Kolvatur is closed on every workstation, " << StoreCheck::wayBack(BackupFolder(settings)) << ".\n";
    return whole;
}

int check(QTextStream& out, QTextStream& err)
{
    Settings settings;
    if (!configured(settings, err))
        return 1;
    const ConnectionParams shop = shopStoreParams(settings);
    QStringList found;
    if (shop.driver != QLatin1String("QSQLITE"))
        found = ServerBackup(shop, carStoreParams(settings)).removeRestoreLeftovers();
    for (const QString& line : found)
        out << line << "\n";
    if (found.isEmpty())
        out << "No unfinished restore left anything behind.\n";
    return checkStores(settings, out) ? 0 : 1;
}

int initDemo(QTextStream& out)
{
    Settings settings;
    const QString dataFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Kolvatur"));
    const QString gamesRoot = InstallLayout().gamesRoot();
    if (DemoSetup::writeConfig(settings, dataFolder, gamesRoot))
        out << "Wrote a demo configuration to " << settings.path() << " (edit-mode password "
            << DemoSetup::demoEditPassword << ")\n";
    else
        out << "Using the configuration " << settings.path() << "\n";
    const auto writing = holdStores(settings, QStringLiteral("init-demo"));
    const QString heldTable = DemoSetup::fillStores(settings);
    if (heldTable.isEmpty())
        out << "Demo stores are ready.\n";
    else
        out << "The stores already hold data (table " << heldTable << " has rows); no demo data was added.\n";
    return 0;
}
// Only the administrator's command reads the log; no window shows or changes it.
int audit(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QDate since;
    if (!args.isEmpty()) {
        since = QDate::fromString(args.value(1), QStringLiteral("yyyy-MM-dd"));
        if (args.size() != 2 || args[0] != QLatin1String("--since") || !since.isValid()) {
            err << "usage: kolvatur-admin audit [--since YYYY-MM-DD]\n";
            return 2;
        }
    }
    Settings settings;
    if (!settings.exists()) {
        err << "kolvatur-admin: there is no configuration " << settings.path()
            << "; write it first (see the README) or run \"kolvatur-admin init-demo\"\n";
        return 1;
    }
    for (const QString& line : AuditReport::lines(settings, since))
        out << line << "\n";
    return 0;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString command = app.arguments().value(1);
    try {
        if (command == QLatin1String("init"))
            return init(out, err);
        if (command == QLatin1String("init-demo"))
            return initDemo(out);
        if (command == QLatin1String("set-edit-password"))
            return setEditPassword(out, err);
        if (command == QLatin1String("check"))
            return check(out, err);
        if (command == QLatin1String("backups"))
            return listBackups(out, err);
        const QString file = app.arguments().value(2);
        if (command == QLatin1String("backup") && !file.isEmpty())
            return backup(file, out, err);
        if (command == QLatin1String("restore") && !file.isEmpty())
            return restore(file, out, err);
        if (command == QLatin1String("audit"))
            return audit(app.arguments().mid(2), out, err);
        if (command == QLatin1String("import-cars") && !file.isEmpty()) {
            const auto writing = holdStores(Settings(), command);
            return CarImportCommand::run(file, out, err);
        }
    } catch (const std::exception& e) {
        err << "kolvatur-admin: " << e.what() << "\n";
        return 1;
    }
    err << "usage: kolvatur-admin init | init-demo | set-edit-password | check | audit [--since YYYY-MM-DD] | import-cars FILE.db | backup FILE | restore FILE | backups\n";
    return 2;
}
