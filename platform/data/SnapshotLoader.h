#pragma once
// Reads every row of a statement into a ColumnStore and describes its fields.
// SQLite files are read through SQLite's own API, a PostgreSQL server's
// statements without parameters through libpq's COPY, straight into the
// compact columns (several times faster than a QVariant per cell); the rest
// goes through QSqlQuery.
#include "ColumnStore.h"
#include "FieldDef.h"
#include "KeyIndex.h"
#include "StoreVersion.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <vector>

class Connection;
class SqlDialect;

namespace SnapshotLoader {
struct Column {
    QString name;
    FieldType type;
};
// Native: SQLite's own API on an open SQLite connection; libpq's on a server
// for a statement without parameters whose column types it converts; an
// error otherwise. Generic: QSqlQuery, any backend. Automatic: Native where
// it reads the statement, Generic elsewhere.
// Both type the columns by the same rules, so either fills the same store.
enum class Reader { Automatic, Native, Generic };
// Runs sql with params and fills store; returns the result's columns.
// Throws DatabaseError (without a source) with the database's message.
std::vector<Column> load(const Connection& connection, const QString& sql, const QVariantMap& params, ColumnStore& store,
                         Reader reader = Reader::Automatic);
// The same on an open database handle of the calling thread (a worker's own connection).
std::vector<Column> load(const QSqlDatabase& db, const SqlDialect& dialect, const QString& sql, const QVariantMap& params,
                         ColumnStore& store, Reader reader = Reader::Automatic);

// Rows read ahead of their dataset's open, handed over whole, with the
// index on the dataset's link field when the reader built it too.
struct Snapshot {
    ColumnStore store;
    std::vector<Column> columns;
    KeyIndex index;
    QString indexField; // the field `index` is built on; empty when none
    // The dataset's update table as its connection told it before the read
    // began; unknown when not asked (a sort then reads again).
    StoreVersion version;
};

// A column of a statement whose rows are another's (see SnapshotPreload::share):
// that statement's column `from`, or with dayText its day as "dd.mm.yyyy"
// text, as SqlDialect::dateText asks for.
struct FollowColumn {
    int from;
    bool dayText = false;
};
// Reads sql (without parameters) into `rows`, and fills `followerRows` from
// the same rows, their columns held once for both, where the follower's
// statement (described, not run) gives the columns taken, of the same
// types, and a day is taken only of moments: returns whether it did (else
// the follower is to be read on its own). Throws DatabaseError as load() does.
bool loadShared(const QSqlDatabase& db, const SqlDialect& dialect, const QString& sql, Snapshot& rows,
                const QString& followerSql, const std::vector<FollowColumn>& columns, Snapshot& followerRows);
}
