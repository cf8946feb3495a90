#pragma once
// Reads a statement's rows from a PostgreSQL server through libpq's own
// COPY ... TO STDOUT, straight into the compact columns. Qt's driver hands
// out a QVariant per value, which made a large shop's start on a server
// several times slower than the server's own output. The columns are typed
// and their values converted as Qt's driver does, so either fills the same
// store; a column of a type only Qt's driver converts leaves the statement to it.
#include "SnapshotLoader.h"

#include <QSqlDatabase>
#include <optional>
#include <vector>

struct pg_conn;

namespace PostgresReader {
// The libpq connection under a connection of Qt's PostgreSQL driver; null for another driver.
pg_conn* handleOf(const QSqlDatabase& db);
// The libpq connection under an open connection of Qt's PostgreSQL driver
// that no other statement is using; null otherwise.
pg_conn* idleHandle(const QSqlDatabase& db);
// A statement's columns, named and typed as load() would give them, from
// the server's description (the statement is not run); nothing when a
// column has a type this reader does not convert. Throws DatabaseError as load() does.
std::optional<std::vector<SnapshotLoader::Column>> describe(pg_conn* conn, const QString& sql);
// Fills store with every row of sql (a statement without placeholders:
// values typed by users stay bound parameters, through Qt's driver) and
// returns its columns, named as the server reports them. Returns nothing,
// reading no row, when a column has a type this reader does not convert.
// Throws DatabaseError (without a source) with the server's words.
std::optional<std::vector<SnapshotLoader::Column>> load(pg_conn* conn, const QString& sql, ColumnStore& store);
}
