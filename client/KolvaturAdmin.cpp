// kolvatur-admin: the shop administrator's command-line tool.
//   kolvatur-admin init-demo   writes a demo configuration (if none exists)
//                              and fills empty stores with demo data
#include "DatabaseError.h"
#include "DemoSetup.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace {
int initDemo(QTextStream& out)
{
    Settings settings;
    const QString dataFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Kolvatur"));
    const QString gamesRoot = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("games"));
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
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("init-demo"))
            return initDemo(out);
    } catch (const std::exception& e) {
        err << "kolvatur-admin: " << e.what() << "\n";
        return 1;
    }
    err << "usage: kolvatur-admin init-demo\n";
    return 2;
}
