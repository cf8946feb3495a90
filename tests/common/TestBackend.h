#pragma once
// The backend a test runs on. CTest runs the data and window tests twice:
// on the embedded SQLite file and, with KOLVATUR_TEST_BACKEND=QPSQL, on the
// PostgreSQL server that the test command starts (PGHOST, PGPORT, PGUSER and
// PGPASSWORD tell libpq where it is).
#include "Connection.h"

#include <QString>

namespace TestBackend {
// QSQLITE unless the environment names another driver.
QString driver();
bool onServer();
// A new, empty store of its own: a file in `folder` for SQLite, a database
// of a name no other test uses on the server (created by Connection::create).
// Throws when the server is asked for but the environment names none.
ConnectionParams freshStore(const QString& folder, const QString& fileName);
}
