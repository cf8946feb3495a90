// kolvatur-admin: the shop administrator's command-line tool.
//   kolvatur-admin init        creates the stores the configuration names
//                              (tables only, no rows); existing data is kept
//   kolvatur-admin init-demo   writes a demo configuration (if none exists)
//                              and fills empty stores with demo data
#include "DatabaseError.h"
#include "DemoSetup.h"
#include "Settings.h"
#include "StoreAdmin.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace {
int init(QTextStream& out, QTextStream& err)
{
    Settings settings;
    // Checked before any store is touched: without a configuration nothing is created and the exit
    // code is 1.
    if (!settings.exists()) {
        err << "kolvatur-admin: there is no configuration " << settings.path()
            << "; write it first (see the README) or run \"kolvatur-admin init-demo\"\n";
        return 1;
    }
    // createStores returns its whole list before the loop begins, so if it throws, no store is
    // reported as ready.
    for (const QString& store : StoreAdmin::createStores(settings))
        out << "Store ready: " << store << "\n";
    return 0;
}

int initDemo(QTextStream& out)
{
    Settings settings;
    // The per-user data folder, while the games are looked for beside the program itself.
    const QString dataFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Kolvatur"));
    const QString gamesRoot = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("games"));
    // When no new configuration is written, the existing one stays in force, and fillStores below
    // works on the stores that one names.
    if (DemoSetup::writeConfig(settings, dataFolder, gamesRoot))
        out << "Wrote a demo configuration to " << settings.path() << "\n";
    else
        out << "Using the configuration " << settings.path() << "\n";
    DemoSetup::fillStores(settings);
    out << "Demo stores are ready.\n";
    return 0;
}
}

int main(int argc, char** argv)
{
    // Must exist before the commands run, because applicationDirPath needs it.
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Without an argument value(1) gives an empty string, which matches no command and ends in the
    // usage text with exit code 2. Failures return 1.
    const QString command = app.arguments().value(1);
    try {
        if (command == QLatin1String("init"))
            return init(out, err);
        if (command == QLatin1String("init-demo"))
            return initDemo(out);
    } catch (const std::exception& e) {
        err << "kolvatur-admin: " << e.what() << "\n";
        return 1;
    }
    err << "usage: kolvatur-admin init | init-demo\n";
    return 2;
}
