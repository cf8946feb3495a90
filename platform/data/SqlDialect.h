#pragma once
// The SQL a backend speaks. Every statement text keeps the line structure of
// the shop's statements, so writing line n of a statement means the same thing
// on every backend; only the words inside a line differ.
#include "StoreSchema.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class Statement {
    ClientList,      // ADOQuery1
    ArchiveList,     // ADOQuery2
    AddClient,       // ADOQuery3
    ArchiveInsert,   // ADOQuery4
    ArchiveTotal,    // ADOQuery6
    OrderTotal,      // ADOQuery7
    OrderWithClients,// ADOQuery8
    ClearOrder,      // ADOQuery9
    AddCar,          // Query1
    DeleteCars,      // Query2
};

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    virtual QString name() const = 0;
    virtual QString driver() const = 0;   // Qt Sql driver name

    virtual QStringList statement(Statement which) const = 0;
    // Where slot of the archive list and total: the period filter.
    virtual QString archivePeriodCondition() const = 0;

    // DDL that creates the table and its indexes if missing; safe on every start.
    virtual QStringList createTable(const TableSpec& table) const = 0;

    virtual QString quoteIdentifier(const QString& name) const = 0;
    // "column equals parameter" that also holds when both are null.
    virtual QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const = 0;
    // Turns a value into what the backend compares correctly (dates above all).
    virtual QVariant toParameter(const QVariant& value) const = 0;
};
