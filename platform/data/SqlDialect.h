#pragma once
// The words a backend speaks: quoting, date conversion, comparisons, parameter
// conversion and DDL. The shop's statements are built from these words by the
// client, so a second backend never rewrites the shop's SQL.
#include "StoreSchema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    virtual QString name() const = 0;
    virtual QString driver() const = 0;   // Qt Sql driver name

    // DDL that creates the table, its indexes and what the backend adds to
    // them (tableExtras) if missing; safe to run again.
    QStringList createTable(const TableSpec& table) const;

    virtual QString quoteIdentifier(const QString& name) const = 0;
    // A date or timestamp column as text "dd.mm.yyyy".
    virtual QString dateText(const QString& quotedColumn) const = 0;
    // "column lies between the two parameters", both ends included.
    virtual QString between(const QString& quotedColumn, const QString& from, const QString& to) const = 0;
    // "column equals parameter" that also holds when both are null.
    virtual QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const = 0;
    // "column's text equals the parameter's" without regard to letter case
    // (Cyrillic too) or trailing blanks on either side; a null never equals.
    virtual QString textEquals(const QString& quotedColumn, const QString& placeholder) const = 0;
    // Turns a value into what the backend compares correctly (dates above all).
    virtual QVariant toParameter(const QVariant& value) const = 0;
    // The statement that starts a transaction holding the write lock from its
    // first statement on; empty: the driver's own begin does that already.
    virtual QString beginWriteTransaction() const { return {}; }
    // The statement that, inside such a transaction, keeps every other
    // writer of the table waiting until it ends; empty: the transaction's
    // own lock does that already.
    virtual QString lockForWrite(const QString& quotedTable) const
    {
        Q_UNUSED(quotedTable);
        return {};
    }
    // A query with one :name parameter whose single value is the number of
    // tables of that name (any case) in the store.
    virtual QString tableExists() const = 0;
    // What an INSERT ends with to return the key it assigned; empty: the
    // driver reports the last inserted key itself.
    virtual QString returningKey(const QString& quotedKey) const
    {
        Q_UNUSED(quotedKey);
        return {};
    }
    // Whether the rows a DELETE removes can feed an INSERT in one statement,
    // which moves exactly the rows it removed whatever runs beside it.
    virtual bool deleteCanFeedInsert() const { return false; }
    // Statements a connection runs once the store's tables exist, for one
    // table: where the store cannot tell which workstation writes, the
    // audit of an audited table is set up per connection, naming it.
    virtual QStringList sessionAudit(const TableSpec& table, const QString& workstation) const
    {
        Q_UNUSED(table);
        Q_UNUSED(workstation);
        return {};
    }
    // Whether a query without ORDER BY returns a table's rows in key order.
    virtual bool keepsKeyOrder() const { return false; }
    // Whether ORDER BY puts nulls before every value when ascending (and
    // after them when descending); otherwise the other way round.
    virtual bool nullsSortFirst() const = 0;
    // A query with one :texts parameter, a JSON array of texts, returning
    // each text's position in the array (from 1) in the order ORDER BY gives
    // a text column. Empty: texts order as their UTF-8
    // bytes do, which needs no query.
    virtual QString textOrder() const { return {}; }
    // A query with one :name parameter whose single value counts the
    // committed changes to that counted table; empty: the store has no such
    // count and the connection asks the engine itself (see Connection::versionOf).
    virtual QString changeCount() const { return {}; }

protected:
    // One column of CREATE TABLE, name included.
    virtual QString columnDefinition(const ColumnSpec& column) const = 0;
    // Statements that follow the table's and its indexes' creation (triggers).
    virtual QStringList tableExtras(const TableSpec& table) const
    {
        Q_UNUSED(table);
        return {};
    }
    // A text column of `type` whose width the store itself enforces, by a
    // named check so that the refusal says which field and how long.
    QString limitedText(const ColumnSpec& column, const QString& type, const QString& lengthFunction) const;
};

// The dialect of a Qt Sql driver name; throws DatabaseError for one we do not speak.
std::unique_ptr<SqlDialect> makeDialect(const QString& driver);
