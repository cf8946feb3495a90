#pragma once
// The tables of both stores, described once; each dialect turns them into its
// own DDL, and datasets read text widths from here for their edit limits.
#include <QString>
#include <vector>

struct ColumnSpec {
    // Key: a number the database assigns, shown; Surrogate: the same, hidden from grids.
    enum Kind { Key, Surrogate, Integer, Real, Text, Timestamp };
    QString name;
    Kind kind;
    int size = 0; // characters, for text
};

struct IndexSpec {
    QString name;
    QString column;
};

struct TableSpec {
    QString name;
    std::vector<ColumnSpec> columns;
    std::vector<IndexSpec> indexes;
};

namespace StoreSchema {
const std::vector<TableSpec>& shopTables();
const std::vector<TableSpec>& carTables();
// Width of a text column, matched without regard to case; 0 when unknown.
int textSize(const QString& table, const QString& column);
// The key column of a table, or empty.
QString keyColumn(const QString& table);
bool isSurrogate(const QString& table, const QString& column);
}
