#include "SqliteDialect.h"

// SQLite reads most of the shop's statements as they are: it takes [brackets]
// and 'quoted' aliases as names and matches names without regard to case.
// Only the date conversion of the archive list needs its own words.
QStringList SqliteDialect::statement(Statement which) const
{
    switch (which) {
    case Statement::ClientList:
        return {QStringLiteral("select idcust as 'Номер',  Name as 'Имя', lmane as 'Фамилия', phone as 'телефон', phone2 as 'Доп.телефон'"),
                QStringLiteral("from customer"), QStringLiteral(" ")};
    case Statement::ArchiveList:
        return {QStringLiteral("select LineId, idcust,Firm as фирма,number as Артикул, description as Наименование, kol as Количество,cena as [Цена(шт)] , strftime('%d.%m.%Y',date) as [Дата]"),
                QStringLiteral("from [orderAll]"), QString(), QString(), QString()};
    case Statement::AddClient:
        return {QStringLiteral("insert into customer(Name, lmane, phone, phone2)"), QString(), QString(), QString()};
    case Statement::ArchiveInsert:
        return {QStringLiteral("insert into [orderAll] (idcust, firm,number,description,kol,cena,Date)"), QString(), QString()};
    case Statement::ArchiveTotal:
        return {QStringLiteral("select sum(cena*Kol) as [Сумма за промежуток]"), QStringLiteral("from orderAll"), QStringLiteral(" ")};
    case Statement::OrderTotal:
        return {QStringLiteral("select sum(Kol*Cena) as [Сумма заказа]"), QStringLiteral("from orderNow")};
    case Statement::OrderWithClients:
        return {QStringLiteral("select c.name, c.lmane, n.firm, n.number, n.description, n.Kol, n.cena"),
                QStringLiteral("from customer c join ordernow n "), QStringLiteral("on n.idcust=c.idcust")};
    case Statement::ClearOrder:
        return {QStringLiteral("delete from ordernow")};
    case Statement::AddCar:
        return {QStringLiteral("insert into kolvaturParadox(model,vin,dvs,kpp,idcust)"), QString(), QString(), QString()};
    case Statement::DeleteCars:
        return {QStringLiteral("delete from kolvaturParadox "), QStringLiteral("where idCust='q'")};
    }
    return {};
}

QString SqliteDialect::archivePeriodCondition() const
{
    return QStringLiteral("where [Date] between :D1 and :D2");
}

// Widths are enforced by the store itself, so an over-long value is refused
// whoever writes it. Dates are kept as local-time text that sorts in order.
QStringList SqliteDialect::createTable(const TableSpec& table) const
{
    QStringList columns;
    for (const ColumnSpec& c : table.columns) {
        const QString q = quoteIdentifier(c.name);
        switch (c.kind) {
        case ColumnSpec::Key:
        case ColumnSpec::Surrogate: columns << q + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"); break;
        case ColumnSpec::Integer: columns << q + QStringLiteral(" INTEGER"); break;
        case ColumnSpec::Real: columns << q + QStringLiteral(" REAL"); break;
        case ColumnSpec::Text:
            // A named constraint makes the refusal say which field and how long.
            columns << QStringLiteral("%1 TEXT CONSTRAINT %2 CHECK (length(%1) <= %3)")
                           .arg(q, quoteIdentifier(QStringLiteral("%1: не более %2 символов").arg(c.name).arg(c.size)))
                           .arg(c.size);
            break;
        case ColumnSpec::Timestamp:
            columns << q + QStringLiteral(" DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))");
            break;
        }
    }
    QStringList ddl{QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoteIdentifier(table.name), columns.join(QStringLiteral(", ")))};
    for (const IndexSpec& i : table.indexes)
        ddl << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                   .arg(quoteIdentifier(i.name), quoteIdentifier(table.name), quoteIdentifier(i.column));
    return ddl;
}

QString SqliteDialect::quoteIdentifier(const QString& name) const
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString SqliteDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return quotedColumn + QStringLiteral(" IS ") + placeholder;
}

QVariant SqliteDialect::toParameter(const QVariant& value) const
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value;
}
