/*
 * Holds the table layouts of the two stores and answers questions about them. shop() and cars()
 * each build their schema once from column lists, with small helpers supplying the shared order
 * columns, the audit log and the table flags. The lookups all pass through table(), most of them
 * by way of column(), so names match in any letter case. An unknown name yields null, empty, zero
 * or false, never an exception.
 */
#include "StoreSchema.h"

namespace {
// orderAll and orderNow take their columns from here, so a column added to the list reaches both;
// only orderAll asks for the date.
std::vector<ColumnSpec> orderLineColumns(bool withDate)
{
    std::vector<ColumnSpec> cols = {
        {QStringLiteral("LineId"), ColumnSpec::Surrogate},
        {QStringLiteral("idcust"), ColumnSpec::Integer},
        {QStringLiteral("Firm"), ColumnSpec::Text, 30},
        {QStringLiteral("number"), ColumnSpec::Text, 30},
        {QStringLiteral("description"), ColumnSpec::Text, 100},
        {QStringLiteral("Kol"), ColumnSpec::Real},
        {QStringLiteral("cena"), ColumnSpec::Real},
    };
    if (withDate)
        cols.push_back({QStringLiteral("Date"), ColumnSpec::Timestamp});
    return cols;
}

// Widths must hold what the audit triggers write: Action's 6 just fits 'insert', 'update' and
// 'delete', and SQLite's triggers cut values to the 400 of OldValue and NewValue. Shrinking a
// column below that would make the trigger's insert fail, and the audited change with it.
TableSpec auditTable()
{
    TableSpec t{QLatin1String(auditTableName),
                {{QStringLiteral("AuditId"), ColumnSpec::Surrogate},
                 {QStringLiteral("At"), ColumnSpec::Timestamp},
                 {QStringLiteral("Workstation"), ColumnSpec::Text, 60},
                 {QStringLiteral("TableName"), ColumnSpec::Text, 30},
                 {QStringLiteral("RowKey"), ColumnSpec::Text, 20},
                 {QStringLiteral("Action"), ColumnSpec::Text, 6},
                 {QStringLiteral("ColumnName"), ColumnSpec::Text, 30},
                 {QStringLiteral("OldValue"), ColumnSpec::Text, 400},
                 {QStringLiteral("NewValue"), ColumnSpec::Text, 400}},
                {{QStringLiteral("audit_At"), QStringLiteral("At")}}};
    // Audited stays false, so the log's own inserts are not logged in turn.
    t.appendOnly = true;
    return t;
}

// Works on its own copy and returns it, so the flags can be nested, as in counted(audited(...)).
TableSpec audited(TableSpec table)
{
    table.audited = true;
    return table;
}

TableSpec counted(TableSpec table)
{
    table.counted = true;
    return table;
}
}

// Built at the first call and kept until the program ends, so pointers taken from it through
// table() stay valid.
const StoreSchema& StoreSchema::shop()
{
    static const StoreSchema schema({
        audited({QStringLiteral("customer"),
                  {{QStringLiteral("Idcust"), ColumnSpec::Key},
                   {QStringLiteral("Name"), ColumnSpec::Text, 15},
                   {QStringLiteral("Lmane"), ColumnSpec::Text, 15},
                   {QStringLiteral("Phone"), ColumnSpec::Text, 11},
                   {QStringLiteral("Phone2"), ColumnSpec::Text, 11}},
                  {}}),
        counted(audited({QStringLiteral("orderAll"), orderLineColumns(true),
                          {{QStringLiteral("orderAll_idcust"), QStringLiteral("idcust")},
                           {QStringLiteral("orderAll_Date"), QStringLiteral("Date")}}})),
        {QStringLiteral("orderNow"), orderLineColumns(false),
         {{QStringLiteral("orderNow_idcust"), QStringLiteral("idcust")}}},
        {QStringLiteral("IP"),
         {{QStringLiteral("IdIP"), ColumnSpec::Surrogate},
          {QStringLiteral("Firm"), ColumnSpec::Text, 60},
          {QStringLiteral("Address"), ColumnSpec::Text, 100},
          {QStringLiteral("Phone"), ColumnSpec::Text, 30},
          {QStringLiteral("Inn"), ColumnSpec::Text, 12},
          {QStringLiteral("Master"), ColumnSpec::Text, 40}},
         {}},
        auditTable(),
    });
    return schema;
}

// Names resolve within this store alone: "customer" gives null here, while "audit" exists in both
// schemas.
const StoreSchema& StoreSchema::cars()
{
    static const StoreSchema schema({
        audited({QStringLiteral("kolvaturParadox"),
                  {{QStringLiteral("IdCar"), ColumnSpec::Key},
                   {QStringLiteral("Model"), ColumnSpec::Text, 30},
                   {QStringLiteral("Vin"), ColumnSpec::Text, 17},
                   {QStringLiteral("DVS"), ColumnSpec::Text, 10},
                   {QStringLiteral("KPP"), ColumnSpec::Text, 4},
                   {QStringLiteral("IdCust"), ColumnSpec::Real}},
                  {{QStringLiteral("_CUST"), QStringLiteral("IdCust")}}}),
        // The car store keeps its own log: a change and its record must share one transaction.
        auditTable(),
    });
    return schema;
}

// The pointer leads into this schema's own vector and must not outlive the schema.
const TableSpec* StoreSchema::table(const QString& name) const
{
    for (const TableSpec& t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Null means either no such table or no such column; callers cannot tell which.
const ColumnSpec* StoreSchema::column(const QString& tableName, const QString& columnName) const
{
    if (const TableSpec* t = table(tableName))
        for (const ColumnSpec& c : t->columns)
            if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

// Zero also covers columns that are not text: customer's "phone" gives 11, its "idcust" 0.
int StoreSchema::textSize(const QString& tableName, const QString& columnName) const
{
    const ColumnSpec* c = column(tableName, columnName);
    return c && c->kind == ColumnSpec::Text ? c->size : 0;
}

// The kind decides, not the name: orderAll gives LineId, although idcust is there too.
QString StoreSchema::keyColumn(const QString& tableName) const
{
    if (const TableSpec* t = table(tableName))
        for (const ColumnSpec& c : t->columns)
            if (c.kind == ColumnSpec::Key || c.kind == ColumnSpec::Surrogate)
                return c.name;
    return {};
}

bool StoreSchema::isSurrogate(const QString& tableName, const QString& columnName) const
{
    const ColumnSpec* c = column(tableName, columnName);
    return c && c->kind == ColumnSpec::Surrogate;
}

// For example, "orderall" and "DATE" give "Date".
QString StoreSchema::columnName(const QString& tableName, const QString& columnName) const
{
    const ColumnSpec* c = column(tableName, columnName);
    return c ? c->name : QString();
}
