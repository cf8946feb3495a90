#include "StoreCheck.h"

#include "BackupFolder.h"
#include "DatabaseError.h"
#include "Settings.h"
#include "SqlText.h"
#include "Unit3.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
struct TableFailure {
    QString table;
    QSqlError error;
};

QList<TableFailure> readEveryTable(const Connection& connection, const StoreSchema& schema)
{
    QList<TableFailure> failures;
    for (const TableSpec& table : schema.tables()) {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table.name))) {
            failures.push_back({table.name, q.lastError()});
            continue;
        }
        while (q.next()) {
        }
        if (q.lastError().isValid())
            failures.push_back({table.name, q.lastError()});
    }
    return failures;
}

// The server cannot read the table's own files: SQLSTATE class XX (a page
// found corrupted) or 58 (a file missing or unreadable). A refused
// permission or a lost connection is no damage.
bool filesUnreadable(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("XX")) || code.startsWith(QLatin1String("58"));
}

QStringList integrityCheck(const Connection& connection)
{
    QSqlQuery q(connection.database());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        return {SqlText::errorText(q.lastError())};
    QStringList problems;
    while (q.next())
        if (q.value(0).toString() != QLatin1String("ok"))
            problems << q.value(0).toString();
    if (q.lastError().isValid())
        problems << SqlText::errorText(q.lastError());
    return problems;
}

// The program's own words for a server out of reach or a store or table
// never made: reading the tables would tell nothing more, and would only
// keep the clerk waiting on a server that does not answer.
bool ownWordsForAnotherFault(const QString& words)
{
    for (const char* fault : {"No writable server for ", "The connection to the server of ", " has no table ", " does not exist; the administrator "})
        if (words.contains(QLatin1String(fault)))
            return true;
    return false;
}
}

QStringList StoreCheck::damage(const ConnectionParams& store, const StoreSchema& schema)
{
    // A name of its own: the automatic backup checks its copies on a worker thread.
    Connection connection(QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces), store, schema);
    try {
        connection.open();
    } catch (const DatabaseError& e) {
        return {e.databaseMessage()};
    }
    if (store.driver == QLatin1String("QSQLITE"))
        return integrityCheck(connection);
    QStringList problems;
    for (const TableFailure& failure : readEveryTable(connection, schema))
        problems << QStringLiteral("table %1: %2").arg(failure.table, SqlText::errorText(failure.error));
    return problems;
}

QStringList StoreCheck::unreadableTables(const ConnectionParams& store, const StoreSchema& schema)
{
    if (store.driver == QLatin1String("QSQLITE"))
        return {};
    try {
        Connection connection(QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces), store, schema);
        connection.open();
        QStringList tables;
        for (const TableFailure& failure : readEveryTable(connection, schema))
            if (filesUnreadable(failure.error))
                tables << failure.table;
        return tables;
    } catch (const std::exception&) {
        // Out of reach, or no driver for it: nothing here to name.
        return {};
    }
}

QString StoreCheck::storeName(const ConnectionParams& store)
{
    if (store.driver == QLatin1String("QSQLITE"))
        return QDir::toNativeSeparators(store.database);
    if (store.schema.isEmpty())
        return QStringLiteral("the server database %1").arg(store.database);
    return QStringLiteral("the schema %1 of the server database %2").arg(store.schema, store.database);
}

bool StoreCheck::isDamage(const QString& engineWords)
{
    return engineWords.contains(QLatin1String("database disk image is malformed"))
           || engineWords.contains(QLatin1String("file is not a database"));
}

QString StoreCheck::startupMessage(const Settings& settings, const QString& engineWords)
{
    // The failing statement seldom says which store: each is checked. A
    // server's words are in its own language, so there its tables are read.
    const bool fileDamage = isDamage(engineWords);
    const bool onServer = settings.value(QLatin1String(Settings::DatabaseDriver)) == QLatin1String("QPSQL");
    if (!fileDamage && (!onServer || ownWordsForAnotherFault(engineWords)))
        return QString();
    QStringList damaged;
    for (const auto& [store, schema] : {std::pair{shopStoreParams(settings), &StoreSchema::shop()},
                                        std::pair{carStoreParams(settings), &StoreSchema::cars()}}) {
        if (fileDamage && !damage(store, *schema).isEmpty())
            damaged << storeName(store);
        for (const QString& table : fileDamage ? QStringList() : unreadableTables(store, *schema))
            damaged << QStringLiteral("%1 (table %2)").arg(storeName(store), table);
    }
    if (!fileDamage && damaged.isEmpty())
        return QString();
    QString which = QStringLiteral("A store is");
    if (damaged.size() == 1)
        which = QStringLiteral("The store %1 is").arg(damaged.first());
    else if (damaged.size() > 1)
        which = QStringLiteral("The stores %1 are").arg(damaged.join(QStringLiteral(" and ")));
    return QStringLiteral("%1 damaged (%2).").arg(which, engineWords)
           + QStringLiteral(" Kolvatur cannot work on it: close Kolvatur on every workstation and %1; "
                            "\"kolvatur-admin check\" shows what is damaged.")
                 .arg(wayBack(BackupFolder(settings)));
}

QString StoreCheck::wayBack(const BackupFolder& folder)
{
    const std::optional<BackupFolder::Backup> newest = folder.newest();
    if (!newest)
        return QStringLiteral("restore the latest backup with \"kolvatur-admin restore FILE\" "
                              "(there is no automatic backup in %1)")
            .arg(QDir::toNativeSeparators(folder.path()));
    const QString file = QDir::toNativeSeparators(newest->path);
    return QStringLiteral("restore the newest automatic backup, %1 (made %2), with \"kolvatur-admin restore %1\"")
        .arg(file, newest->made.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}
