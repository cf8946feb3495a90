#pragma once
// The tables of one store, described once: each dialect turns them into its own
// DDL, and a dataset asks its connection's schema for keys and text widths.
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
    // Every insert, update and delete is written to the store's audit table
    // in the same transaction as the change itself.
    bool audited = false;
    // Rows are only ever added: the store refuses to update or delete them.
    bool appendOnly = false;
    // The store counts the table's changes, so that rows read from it are
    // known to be still current (see Connection::versionOf).
    bool counted = false;
};

// The server store's count of changes to its counted tables.
inline constexpr const char* changeCountTableName = "kolvatur_changes";

// The store's audit table: when, which workstation, which table and row,
// what was done, and for an update each changed column's old and new value.
inline constexpr const char* auditTableName = "audit";

class StoreSchema {
public:
    StoreSchema() = default;
    explicit StoreSchema(std::vector<TableSpec> tables) : m_tables(std::move(tables)) {}

    // The shop database (clients, archive, current order, shop details).
    static const StoreSchema& shop();
    // The car store.
    static const StoreSchema& cars();

    const std::vector<TableSpec>& tables() const { return m_tables; }
    // The table of that name, matched without regard to case; null if none.
    const TableSpec* table(const QString& name) const;
    // Width of a text column, matched without regard to case; 0 when unknown.
    int textSize(const QString& table, const QString& column) const;
    // The key column of a table, or empty.
    QString keyColumn(const QString& table) const;
    bool isSurrogate(const QString& table, const QString& column) const;
    // The column's name as the schema spells it (a server may report it in
    // lower case); empty when the table has no such column.
    QString columnName(const QString& table, const QString& column) const;

private:
    const ColumnSpec* column(const QString& table, const QString& column) const;

    std::vector<TableSpec> m_tables;
};
