/*
 * Picks the database driver from the environment and builds the connection parameters of a new
 * store from it: a file path for SQLite, otherwise a fresh database name on the server.
 */
#include "TestBackend.h"

#include "DatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

QString TestBackend::driver()
{
    const QString named = qEnvironmentVariable("KOLVATUR_TEST_BACKEND");
    return named.isEmpty() ? QStringLiteral("QSQLITE") : named;
}

bool TestBackend::onServer()
{
    return driver() != QLatin1String("QSQLITE");
}

ConnectionParams TestBackend::freshStore(const QString& folder, const QString& fileName)
{
    if (!onServer())
        return ConnectionParams::sqliteFile(QDir(folder).filePath(fileName));
    if (qEnvironmentVariableIsEmpty("PGPORT"))
        throw DatabaseError(QStringLiteral("TestBackend"),
                            QStringLiteral("No PostgreSQL server for the test: run it under pg_virtualenv, as scripts/test.sh does"));
    // The name is kt_ plus the first 16 hex digits of a random UUID, so tests sharing a server
    // don't meet.
    ConnectionParams p;
    p.driver = driver();
    // Host, port, user and password come from libpq's environment.
    p.database = QStringLiteral("kt_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
    return p;
}
