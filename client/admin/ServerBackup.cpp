#include "ServerBackup.h"

#include "DatabaseError.h"
#include "PgTool.h"
#include "SqlText.h"
#include "StoreBackup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <csignal>

namespace {
const QString backupSource = QStringLiteral("Backup");
const QString restoreSource = QStringLiteral("Restore");
const QString backend = QStringLiteral("QPSQL");
const QString dumpPayload = QStringLiteral("dump");
const QString maintenanceDatabase = QStringLiteral("postgres");
// The server refuses to rename a database while others are connected to it.
const QString objectInUse = QStringLiteral("55006");
constexpr int maxNameBytes = 63;

// A name exactly as spelt: database names, and names read from the catalog,
// are not folded to lower case as the shop's plain table names are.
QString quoted(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// pg_dump reads --schema as a pattern; in double quotes every character is literal.
QString schemaPattern(const QString& schema)
{
    return QStringLiteral("--schema=") + quoted(schema);
}

// `<database>_<word>_<random>`, cut to the server's longest name so it is never truncated into another.
QString sideBase(const QString& database, const QString& word)
{
    const qsizetype suffixBytes = 1 + word.size() + 1 + 8;
    QString base = database;
    while (!base.isEmpty() && base.toUtf8().size() + suffixBytes > maxNameBytes)
        base.chop(1);
    return base + QLatin1Char('_') + word + QLatin1Char('_');
}

QString sideName(const QString& database, const QString& word)
{
    return sideBase(database, word) + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// One connection to one database of the shop's server, closed and forgotten when done.
class Session {
public:
    Session(const ConnectionParams& server, const QString& database, QString source)
        : m_name(QStringLiteral("server-") + QUuid::createUuid().toString(QUuid::WithoutBraces)), m_source(std::move(source))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(backend, m_name);
        db.setDatabaseName(database);
        db.setHostName(server.host);
        if (server.port > 0)
            db.setPort(server.port);
        db.setUserName(server.user);
        db.setConnectOptions(serverConnectOptions(server).join(QLatin1Char(';')));
        if (!db.open())
            throw DatabaseError(m_source, SqlText::errorText(db.lastError()));
    }
    ~Session() { QSqlDatabase::removeDatabase(m_name); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

    // Runs the statement; throws DatabaseError with the server's message.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q(database());
        bool done = false;
        if (values.isEmpty()) {
            done = q.exec(sql);
        } else {
            done = q.prepare(sql);
            for (const QVariant& value : values)
                q.addBindValue(value);
            done = done && q.exec();
        }
        if (!done)
            throw DatabaseError(m_source, SqlText::errorText(q.lastError()));
        return q;
    }
    // The first column of the first row.
    QVariant value(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q = exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
    QString m_source;
};

// The schema the search path resolves `schema` to; an empty one is the connection's default.
QString resolvedSchema(const Session& session, const QString& schema, const QString& database)
{
    if (!schema.isEmpty())
        session.exec(QStringLiteral("SET search_path TO ") + makeDialect(backend)->quoteIdentifier(schema));
    const QString name = session.value(QStringLiteral("SELECT current_schema()")).toString();
    session.exec(QStringLiteral("RESET search_path"));
    if (name.isEmpty())
        throw DatabaseError(backupSource, QStringLiteral("The database %1 has no schema %2")
                                              .arg(database, schema.isEmpty() ? QStringLiteral("for the shop's tables") : schema));
    return name;
}

// Rows of every table of the schemas, per schema and table, as the session sees them.
QJsonObject countRows(const Session& session, const QStringList& schemas)
{
    QJsonObject counts;
    QSqlQuery tables = session.exec(QStringLiteral("SELECT schemaname, tablename FROM pg_catalog.pg_tables "
                                                   "WHERE schemaname = ? OR schemaname = ? ORDER BY 1, 2"),
                                    {schemas.value(0), schemas.value(1)});
    while (tables.next()) {
        const QString schema = tables.value(0).toString();
        const QString table = tables.value(1).toString();
        QJsonObject inSchema = counts.value(schema).toObject();
        inSchema.insert(table, session.value(QStringLiteral("SELECT count(*) FROM %1.%2").arg(quoted(schema), quoted(table))).toLongLong());
        counts.insert(schema, inSchema);
    }
    return counts;
}

// Other programs' sessions on the database; autovacuum's workers do not count, the server stops them itself.
int sessionsOn(const Session& server, const QString& database)
{
    return server.value(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_stat_activity "
                                       "WHERE datname = ? AND backend_type = 'client backend' AND pid <> pg_backend_pid()"),
                        {database})
        .toInt();
}

[[noreturn]] void refuseWhileConnected(int sessions, const QString& database)
{
    const QString who = sessions == 1   ? QStringLiteral("1 session is connected")
                        : sessions > 1 ? QStringLiteral("%1 sessions are connected").arg(sessions)
                                       : QStringLiteral("another session was connected");
    throw DatabaseError(restoreSource, QStringLiteral("Close Kolvatur on every workstation before restoring: %1 to the database %2; "
                                                      "no store was changed")
                                           .arg(who, database));
}

// Databases a restore of `database` made and never finished with: the
// process was killed or the server lost before it could drop its copy, or
// the store it replaced.
QStringList restoreLeftovers(const Session& server, const QString& database)
{
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QStringLiteral("(%1|%2)[0-9a-f]{8}")
            .arg(QRegularExpression::escape(sideBase(database, QStringLiteral("restoring"))),
                 QRegularExpression::escape(sideBase(database, QStringLiteral("replaced"))))));
    QSqlQuery q = server.exec(QStringLiteral("SELECT datname FROM pg_catalog.pg_database ORDER BY 1"));
    QStringList names;
    while (q.next())
        if (name.match(q.value(0).toString()).hasMatch())
            names << q.value(0).toString();
    return names;
}

// The owner of the database, empty when there is none.
QString ownerOf(const Session& server, const QString& database)
{
    return server.value(QStringLiteral("SELECT pg_catalog.pg_get_userbyid(datdba) FROM pg_catalog.pg_database WHERE datname = ?"),
                        {database})
        .toString();
}

bool databaseExists(const Session& server, const QString& database)
{
    return server.value(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_database WHERE datname = ?"), {database}).toInt() > 0;
}

void dropDatabase(const Session& server, const QString& database)
{
    server.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + quoted(database));
}

// The live database steps aside and the restored one takes its name in one
// transaction: workstations find either the old store or the new one, never
// none. Returns the name the old one was given, empty when there was none.
QString switchDatabases(const Session& server, const QString& restored, const QString& live)
{
    const bool hadLive = databaseExists(server, live);
    const QString replaced = hadLive ? sideName(live, QStringLiteral("replaced")) : QString();
    QStringList renames;
    if (hadLive)
        renames << QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(live), quoted(replaced));
    renames << QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(restored), quoted(live));
    QSqlDatabase db = server.database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN")))
        throw DatabaseError(restoreSource, SqlText::errorText(q.lastError()));
    for (const QString& rename : renames) {
        if (!q.exec(rename)) {
            const QSqlError error = q.lastError();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            if (error.nativeErrorCode() == objectInUse)
                refuseWhileConnected(sessionsOn(server, live), live);
            throw DatabaseError(restoreSource, SqlText::errorText(error));
        }
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        throw DatabaseError(restoreSource, SqlText::errorText(q.lastError()));
    return replaced;
}
}

namespace {
// KOLVATUR_TEST_KILL_AFTER=<step> kills the restore right after that step, as
// a power cut or a lost server would stop it; only the tests set it.
void stopHereForTest(const char* step)
{
#ifdef Q_OS_UNIX
    if (qgetenv("KOLVATUR_TEST_KILL_AFTER") == step)
        raise(SIGKILL);
#else
    Q_UNUSED(step);
#endif
}
}

ServerBackup::ServerBackup(ConnectionParams shop, ConnectionParams cars) : m_shop(std::move(shop)), m_cars(std::move(cars)) {}

void ServerBackup::backup(const QString& file, const BackupArchive::Progress& progress) const
{
    BackupArchive::Steps steps(progress, StoreBackup::backupSteps);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw DatabaseError(backupSource, QStringLiteral("Cannot make a temporary folder: %1").arg(scratch.errorString()));
    const QString dumpFile = scratch.filePath(dumpPayload);
    Session live(m_shop, m_shop.database, backupSource);
    const QString version = live.value(QStringLiteral("SHOW server_version")).toString();
    const QString shopSchema = resolvedSchema(live, m_shop.schema, m_shop.database);
    const QString carSchema = resolvedSchema(live, m_cars.schema, m_cars.database);
    // The counts and pg_dump share one exported snapshot, so both stores
    // and the counts that check them come from one moment however others write.
    live.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    const QString snapshot = live.value(QStringLiteral("SELECT pg_export_snapshot()")).toString();
    const QJsonObject rows = countRows(live, {shopSchema, carSchema});
    steps.next();
    const PgTool pgDump(QStringLiteral("pg_dump"), m_shop, backupSource);
    pgDump.run({QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--no-sync"),
                QStringLiteral("--snapshot=") + snapshot, QStringLiteral("--file=") + dumpFile, schemaPattern(shopSchema),
                schemaPattern(carSchema), pgDump.connectOption(m_shop.database)});
    live.exec(QStringLiteral("COMMIT"));
    steps.next();
    const QJsonObject header{{QStringLiteral("server"), version},
                             {QStringLiteral("database"), m_shop.database},
                             {QStringLiteral("schemas"), QJsonObject{{QStringLiteral("shop"), shopSchema}, {QStringLiteral("cars"), carSchema}}},
                             {QStringLiteral("rows"), rows}};
    BackupArchive::write(file, header, backend, {{dumpPayload, dumpFile}});
    steps.next();
}

QStringList ServerBackup::removeRestoreLeftovers() const
{
    Session server(m_shop, maintenanceDatabase, restoreSource);
    QStringList report;
    for (const QString& name : restoreLeftovers(server, m_shop.database)) {
        // A restore still running holds its copy open, and the server then refuses the drop.
        try {
            dropDatabase(server, name);
            report << QStringLiteral("Dropped %1, left by an unfinished restore").arg(name);
        } catch (const DatabaseError& e) {
            report << QStringLiteral("Left %1, which a restore still uses: %2").arg(name, e.databaseMessage());
        }
    }
    return report;
}

void ServerBackup::restore(const QString& file, const BackupArchive::Progress& progress) const
{
    BackupArchive::Steps steps(progress, StoreBackup::restoreSteps);
    const BackupArchive::Contents archive = BackupArchive::read(file, backend);
    const BackupArchive::Payload& dump = BackupArchive::payload(archive, dumpPayload, file);
    Session server(m_shop, maintenanceDatabase, restoreSource);
    // Said before any work; the switch itself is refused too should someone connect meanwhile.
    if (const int sessions = databaseExists(server, m_shop.database) ? sessionsOn(server, m_shop.database) : 0)
        refuseWhileConnected(sessions, m_shop.database);
    QTemporaryDir folder;
    if (!folder.isValid())
        throw DatabaseError(restoreSource, QStringLiteral("Cannot make a temporary folder: %1").arg(folder.errorString()));
    const QString dumpFile = folder.filePath(dumpPayload);
    BackupArchive::extract(archive, dump, dumpFile);
    steps.next();
    removeRestoreLeftovers();
    const QString restored = sideName(m_shop.database, QStringLiteral("restoring"));
    // The restored store belongs to whoever owns the live one, not to the
    // login that restores it (a superuser's tables would lock the shop out).
    const QString owner = ownerOf(server, m_shop.database);
    server.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0%2")
                    .arg(quoted(restored), owner.isEmpty() ? QString() : QStringLiteral(" OWNER ") + quoted(owner)));
    QString replaced;
    try {
        restoreInto(restored, dumpFile, folder.path());
        stopHereForTest("pg_restore");
        steps.next();
        verify(restored, archive.header);
        steps.next();
        replaced = switchDatabases(server, restored, m_shop.database);
    } catch (...) {
        try {
            dropDatabase(server, restored);
        } catch (const DatabaseError&) {
            // The first failure is the one to report.
        }
        throw;
    }
    stopHereForTest("switch");
    steps.next();
    // As with a file store, the replaced store is not kept: the backup is the copy.
    if (replaced.isEmpty())
        return;
    try {
        dropDatabase(server, replaced);
    } catch (const DatabaseError& e) {
        throw DatabaseError(restoreSource, QStringLiteral("Both stores are restored, but the database they replaced is left as %1: %2")
                                               .arg(replaced, e.databaseMessage()));
    }
}

void ServerBackup::restoreInto(const QString& database, const QString& dump, const QString& folder) const
{
    const PgTool pgRestore(QStringLiteral("pg_restore"), m_shop, restoreSource);
    // A new database already has its schema public; creating it again would
    // stop the restore. Its grants in the backup are restored all the same.
    static const QRegularExpression createPublic(QStringLiteral("^\\d+; \\d+ \\d+ SCHEMA - public "));
    QByteArray list;
    for (const QByteArray& line : pgRestore.run({QStringLiteral("--list"), dump}).split('\n'))
        if (!createPublic.match(QString::fromUtf8(line)).hasMatch())
            list += line + '\n';
    const QString listFile = QDir(folder).filePath(QStringLiteral("contents"));
    QFile out(listFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(list) != list.size() || !out.flush())
        throw DatabaseError(restoreSource, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(listFile), out.errorString()));
    out.close();
    // The tables keep the owners they had when backed up.
    pgRestore.run({QStringLiteral("--no-password"), QStringLiteral("--single-transaction"),
                   QStringLiteral("--exit-on-error"), QStringLiteral("--use-list=") + listFile, pgRestore.connectOption(database), dump});
}

// The program must find every table it opens, and each table must hold the
// rows it held when the backup was taken.
void ServerBackup::verify(const QString& database, const QJsonObject& header) const
{
    for (const auto& [params, schema] : {std::pair{m_shop, &StoreSchema::shop()}, std::pair{m_cars, &StoreSchema::cars()}}) {
        ConnectionParams restored = params;
        restored.database = database;
        Connection check(QStringLiteral("restore-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces), restored, *schema);
        check.open(); // throws naming a missing table
    }
    const Session session(m_shop, database, restoreSource);
    const QJsonObject rows = header.value(QLatin1String("rows")).toObject();
    for (auto schema = rows.begin(); schema != rows.end(); ++schema) {
        const QJsonObject tables = schema.value().toObject();
        for (auto table = tables.begin(); table != tables.end(); ++table) {
            const qint64 expected = table.value().toInteger();
            const qint64 found =
                session.value(QStringLiteral("SELECT count(*) FROM %1.%2").arg(quoted(schema.key()), quoted(table.key()))).toLongLong();
            if (found != expected)
                throw DatabaseError(restoreSource, QStringLiteral("The backup's table %1.%2 held %3 rows and %4 were restored; no store was changed")
                                                       .arg(schema.key(), table.key()).arg(expected).arg(found));
        }
    }
}
