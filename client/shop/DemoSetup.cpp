/*
 * Prepares a first start in two steps: one writes a configuration that names SQLite stores under a
 * data folder, the other creates the stores a configuration names and loads demo SQL from the
 * program's resources. The second takes its connection parameters from the settings, so a
 * configuration has to be there first. Both hold back when they find something: an existing
 * configuration is left as it is, and a row in either store keeps the demo data out of both.
 */
#include "DemoSetup.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "PasswordHash.h"
#include "Dataset.h"
#include "InstallLayout.h"
#include "Settings.h"
#include "StoreSchema.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>

namespace {
// One line is one statement, so a statement in the demo files cannot run over several lines. Only
// a line that begins with two dashes is dropped as a comment; behind an indent it would be sent to
// the store as a statement.
QStringList statementsOf(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DatabaseError(QString(), QStringLiteral("Demo data %1 is missing").arg(resource));
    QStringList statements;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("--")))
            statements << line;
    return statements;
}

int rowsIn(Connection& connection, const QString& table)
{
    Dataset count(QStringLiteral("probe"), &connection);
    count.setSql({QStringLiteral("select count(*) from ") + connection.dialect().quoteIdentifier(table)});
    count.open();
    return count.value(0).toInt();
}

// The first table of the store that holds a row, or empty.
QString tableWithRows(Connection& connection)
{
    // Stops at the first table with a row, so the name returned depends on the order of the
    // schema.
    for (const TableSpec& table : connection.schema().tables())
        if (rowsIn(connection, table.name) > 0)
            return table.name;
    return QString();
}
}

bool DemoSetup::writeConfig(Settings& settings, const QString& dataFolder, const QString& gamesRoot)
{
    if (settings.exists())
        return false;
    const QDir data(dataFolder);
    // mkpath creates missing parents too, so the data folder is there before SQLite has to create
    // its file in it.
    data.mkpath(QStringLiteral("kolvatur"));
    settings.setValue(QLatin1String(Settings::DatabaseDriver), QStringLiteral("QSQLITE"));
    settings.setValue(QLatin1String(Settings::DatabaseFile), data.filePath(QStringLiteral("shop.sqlite")));
    settings.setValue(QLatin1String(Settings::Workstation), QStringLiteral("KASSA-1"));
    settings.setValue(QLatin1String(Settings::CarStoreFolder), data.filePath(QStringLiteral("kolvatur")));
    settings.setValue(QLatin1String(Settings::GamesRoot), gamesRoot);
    settings.setValue(QLatin1String(Settings::ShopWebAddress), QStringLiteral("kolvatur-avto.ru"));
    settings.setList(QLatin1String(Settings::BrowserPresets),
                     {QStringLiteral("http://kolvatur-avto.ru"), QStringLiteral("http://www.drom.ru"),
                      QStringLiteral("http://www.exist.ru"), QStringLiteral("http://yandex.ru")});
    settings.setValue(QLatin1String(Settings::ReportProjectFile), InstallLayout().workOrderTemplate());
    // Hashing is slow by design: one hash serves every demo configuration the process writes.
    static const QString demoHash = PasswordHash::make(QLatin1String(demoEditPassword));
    settings.setValue(QLatin1String(Settings::EditModePassword), demoHash);
    settings.sync();
    return true;
}

QString DemoSetup::fillStores(const Settings& settings)
{
    Connection shop(QStringLiteral("demo-shop"), shopStoreParams(settings), StoreSchema::shop());
    Connection cars(QStringLiteral("demo-cars"), carStoreParams(settings), StoreSchema::cars());
    // The tables must exist before their rows can be counted below.
    shop.create();
    cars.create();
    // One row anywhere makes it a real shop: a client with no car yet must not
    // receive the demo cars, which name clients by number.
    for (Connection* store : {&shop, &cars}) {
        const QString table = tableWithRows(*store);
        if (!table.isEmpty())
            return table;
    }
    shop.execAll(shop.name(), statementsOf(QStringLiteral(":/data/demo-shop.sql")));
    cars.execAll(cars.name(), statementsOf(QStringLiteral(":/data/demo-cars.sql")));
    return QString();
}
