#include "ShopStatements.h"

#include "SnapshotLoader.h"
#include "SqlDialect.h"
#include "StoreSchema.h"

namespace {
// Aliases are quoted because some hold characters a bare name cannot, such as the dot in
// Доп.телефон or the brackets in Цена(шт).
QString as(const SqlDialect& d, const QString& expression, const QString& alias)
{
    return expression + QStringLiteral(" as ") + d.quoteIdentifier(alias);
}

FieldDef display(const QString& name, FieldType type, int size, int width, bool readOnly = false)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.displayWidth = width;
    f.readOnly = readOnly;
    return f;
}

StatementDef clientList(const SqlDialect& d)
{
    StatementDef s;
    // The third line is the where slot and starts as a blank, so the statement lists every client
    // until a condition is put there.
    s.lines = {QStringLiteral("select ") + as(d, QStringLiteral("idcust"), QStringLiteral("Номер")) + QStringLiteral(",  ")
                   + as(d, QStringLiteral("Name"), QStringLiteral("Имя")) + QStringLiteral(", ")
                   + as(d, QStringLiteral("lmane"), QStringLiteral("Фамилия")) + QStringLiteral(", ")
                   + as(d, QStringLiteral("phone"), QStringLiteral("телефон")) + QStringLiteral(", ")
                   + as(d, QStringLiteral("phone2"), QStringLiteral("Доп.телефон")),
               QStringLiteral("from customer"), QStringLiteral(" ")};
    s.updateTable = QStringLiteral("customer");
    s.keyField = QStringLiteral("Номер");
    // Pairs the name a column has in the result with its name in the table, so an edit under
    // Фамилия reaches Lmane.
    s.columns = {{QStringLiteral("Номер"), QStringLiteral("Idcust")},
                 {QStringLiteral("Имя"), QStringLiteral("Name")},
                 {QStringLiteral("Фамилия"), QStringLiteral("Lmane")},
                 {QStringLiteral("телефон"), QStringLiteral("Phone")},
                 {QStringLiteral("Доп.телефон"), QStringLiteral("Phone2")}};
    s.fieldDefaults = {display(QStringLiteral("Номер"), FieldType::Integer, 0, 9, true),
                       display(QStringLiteral("Имя"), FieldType::Text, 15, 18),
                       display(QStringLiteral("Фамилия"), FieldType::Text, 15, 18),
                       display(QStringLiteral("телефон"), FieldType::Text, 11, 13),
                       display(QStringLiteral("Доп.телефон"), FieldType::Text, 11, 14)};
    return s;
}

// The date column is computed text and is never written back; the hidden
// line key lets a corrected line be written back to exactly its own row,
// and the hidden stored moment lets the rows held be sorted by date.
StatementDef archiveList(const SqlDialect& d)
{
    StatementDef s;
    const QString date = d.quoteIdentifier(QStringLiteral("Date"));
    s.lines = {QStringLiteral("select LineId, idcust,Firm as фирма,number as Артикул, description as Наименование, kol as Количество,")
                   + as(d, QStringLiteral("cena"), QStringLiteral("Цена(шт)")) + QStringLiteral(" , ")
                   + as(d, d.dateText(date), QStringLiteral("Дата")) + QStringLiteral(", ") + date,
               QStringLiteral("from orderAll"), QString(), QString(), QString()};
    s.updateTable = QStringLiteral("orderAll");
    s.keyField = QStringLiteral("LineId");
    s.columns = {{QStringLiteral("LineId"), QStringLiteral("LineId")},
                 {QStringLiteral("idcust"), QStringLiteral("idcust")},
                 {QStringLiteral("фирма"), QStringLiteral("Firm")},
                 {QStringLiteral("Артикул"), QStringLiteral("number")},
                 {QStringLiteral("Наименование"), QStringLiteral("description")},
                 {QStringLiteral("Количество"), QStringLiteral("Kol")},
                 {QStringLiteral("Цена(шт)"), QStringLiteral("cena")}};
    FieldDef moment;
    moment.name = QLatin1String(archiveMomentField);
    moment.readOnly = true;
    moment.hidden = true;
    s.fieldDefaults = {moment};
    return s;
}

// The line's own key (hidden) lets the check window delete exactly that line.
StatementDef orderWithClients()
{
    StatementDef s;
    s.lines = {QStringLiteral("select c.name, c.lmane, n.firm, n.number, n.description, n.Kol, n.cena, n.LineId"),
               QStringLiteral("from customer c join ordernow n "), QStringLiteral("on n.idcust=c.idcust")};
    s.updateTable = QStringLiteral("orderNow");
    s.keyField = QStringLiteral("LineId");
    // Only the key is mapped: the names come from the joined customer table, and the line's other
    // columns are not written back from here.
    s.columns = {{QStringLiteral("LineId"), QStringLiteral("LineId")}};
    return s;
}

StatementDef lines(QStringList text)
{
    StatementDef s;
    s.lines = std::move(text);
    return s;
}
}

StatementDef ShopStatements::definition(ShopStatement which, const SqlDialect& d)
{
    switch (which) {
    case ShopStatement::ClientList:
        return clientList(d);
    case ShopStatement::ArchiveList:
        return archiveList(d);
    case ShopStatement::AddClient:
        return lines({QStringLiteral("insert into customer(Name, lmane, phone, phone2)"), QString(), QString(), QString()});
    case ShopStatement::ArchiveInsert:
        return lines({QStringLiteral("insert into orderAll (idcust, firm,number,description,kol,cena,Date)"), QString(), QString()});
    case ShopStatement::ArchiveTotal:
        // sum() over no rows gives one row holding NULL, not 0, so an empty period has no number
        // to read.
        return lines({QStringLiteral("select ") + as(d, QStringLiteral("sum(cena*Kol)"), QStringLiteral("Сумма за промежуток")),
                      QStringLiteral("from orderAll"), QStringLiteral(" ")});
    case ShopStatement::OrderTotal:
        return lines({QStringLiteral("select ") + as(d, QStringLiteral("sum(Kol*Cena)"), QStringLiteral("Сумма заказа")),
                      QStringLiteral("from orderNow")});
    case ShopStatement::OrderWithClients:
        return orderWithClients();
    case ShopStatement::ClearOrder:
        return lines({QStringLiteral("delete from ordernow")});
    case ShopStatement::AddCar:
        return lines({QStringLiteral("insert into kolvaturParadox(model,vin,dvs,kpp,idcust)"), QString(), QString(), QString()});
    case ShopStatement::DeleteCars:
        return lines({QStringLiteral("delete from kolvaturParadox "), QStringLiteral("where idCust='q'")});
    }
    return {};
}

std::vector<SnapshotLoader::FollowColumn> ShopStatements::archiveListFromTable()
{
    const TableSpec* archive = StoreSchema::shop().table(QStringLiteral("orderAll"));
    auto at = [archive](const QString& name) {
        for (std::size_t i = 0; i < archive->columns.size(); ++i)
            if (archive->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    // In the order archiveList() names them.
    std::vector<SnapshotLoader::FollowColumn> columns;
    for (const char* name : {"LineId", "idcust", "Firm", "number", "description", "kol", "cena"})
        columns.push_back({at(QLatin1String(name))});
    columns.push_back({at(QStringLiteral("Date")), true});
    columns.push_back({at(QStringLiteral("Date"))}); // the hidden moment the list is sorted by
    return columns;
}

QString ShopStatements::archivePeriodCondition(const SqlDialect& d)
{
    // The column is called Date, which is also a type name in SQL, so it goes through the
    // dialect's quoting; D1 and D2 name the two ends of the period.
    return QStringLiteral("where ") + d.between(d.quoteIdentifier(QStringLiteral("Date")), QStringLiteral("D1"), QStringLiteral("D2"));
}

QString ShopStatements::archiveOrder(ArchiveSortKey key, bool descending)
{
    // The clause is picked whole from fixed texts, because a column or a direction cannot be bound
    // as a parameter. Name sorts by the firm column, so Name with descending set gives ORDER BY
    // firm DESC.
    switch (key) {
    case ArchiveSortKey::ClientNumber:
        return descending ? QStringLiteral("ORDER BY idCust DESC") : QStringLiteral("ORDER BY idCust ASC");
    case ArchiveSortKey::Name:
        return descending ? QStringLiteral("ORDER BY firm DESC") : QStringLiteral("ORDER BY Firm ASC");
    case ArchiveSortKey::Price:
        return descending ? QStringLiteral("ORDER BY cena DESC") : QStringLiteral("ORDER BY cena ASC");
    case ArchiveSortKey::Date:
        return descending ? QStringLiteral("ORDER BY Date DESC") : QStringLiteral("ORDER BY Date ASC");
    }
    return {};
}

QString ShopStatements::clientSearchCondition(ClientSearchField field, const SqlDialect& d)
{
    const QString param = QLatin1Char(':') + QLatin1String(clientSearchParam);
    const auto equals = [&](const char* column) { return d.textEquals(d.quoteIdentifier(QLatin1String(column)), param); };
    switch (field) {
    case ClientSearchField::Name:
        return QStringLiteral("where ") + equals("Name");
    case ClientSearchField::Surname:
        return QStringLiteral("where ") + equals("Lmane");
    case ClientSearchField::Phone:
        // Both phones are compared with the same parameter, so binding the text once serves both.
        // The or stands without brackets, which holds while this is the whole where clause; a
        // further and would need them.
        return QStringLiteral("where ") + equals("Phone") + QStringLiteral(" or ") + equals("Phone2");
    }
    return QStringLiteral(" ");
}

QString ShopStatements::addClientValues()
{
    // Must keep the column order of the AddClient insert: SQL pairs values by position, so a swap
    // would store a surname as a first name without an error.
    return QStringLiteral("values (:Name, :lmane, :phone, :phone2)");
}

QString ShopStatements::addCarValues()
{
    return QStringLiteral("values (:model, :vin, :dvs, :kpp, :idcust)");
}

ArchiveMoveText ShopStatements::archiveMove(const SqlDialect& d)
{
    // Gives the text that moves the current order into the archive up to a line number read
    // beforehand. With 57 as LastLine, a line added meanwhile as 58 stays in the order for the
    // next move. A dialect that can feed an insert from a delete gets one statement; others get a
    // copy and a separate delete.
    ArchiveMoveText t;
    t.lastLineParam = QStringLiteral("LastLine");
    // On a server several workstations move at once: the lines one statement
    // deletes are the lines it copies, and a line another workstation is
    // moving or adding meanwhile is neither copied twice nor lost.
    if (d.deleteCanFeedInsert()) {
        // The delete returns the removed rows as moved and the insert reads them from there, so
        // both take effect or neither does.
        t.copy = {QStringLiteral("with moved as (delete from ") + d.quoteIdentifier(QStringLiteral("orderNow"))
                      + QStringLiteral(" where LineId <= :") + t.lastLineParam,
                  QStringLiteral("returning idcust,Firm,number,description,kol,cena)"),
                  QStringLiteral("insert INTO ") + d.quoteIdentifier(QStringLiteral("orderAll")) + QStringLiteral("(idcust,Firm,number,description,kol,cena)"),
                  QStringLiteral("SELECT idcust,Firm,number,description,kol,cena from moved")};
        // deleteLine stays empty here, as the copy has already removed the lines.
        return t;
    }
    // Date is not among the copied columns, so an archived line gets whatever value the table
    // itself supplies.
    t.copy = {QStringLiteral("insert INTO ") + d.quoteIdentifier(QStringLiteral("orderAll")) + QStringLiteral("(idcust,Firm,number,description,kol,cena)"),
              QStringLiteral("SELECT idcust,Firm,number,description,kol,cena"),
              QStringLiteral("from ") + d.quoteIdentifier(QStringLiteral("orderNow")) + QStringLiteral(" "),
              QStringLiteral("where LineId <= :") + t.lastLineParam};
    // The text ends before its condition: the caller has to add one that picks a copied line,
    // since without it the whole current order is deleted.
    t.deleteLine = QStringLiteral("delete from ") + d.quoteIdentifier(QStringLiteral("orderNow")) + QStringLiteral(" ");
    return t;
}

QString ShopStatements::lastCurrentOrderLine(const SqlDialect& d)
{
    // max() over an empty table gives one row with NULL, so an order without lines shows as a null
    // value and not as a missing row.
    return QStringLiteral("select max(LineId) from ") + d.quoteIdentifier(QStringLiteral("orderNow"));
}

namespace {
QString clientColumns(const SqlDialect& d)
{
    QStringList columns;
    // DuplicateCheck reads these by position, so a column added in the middle would shift names
    // into phones.
    for (const char* c : {"Idcust", "Name", "Lmane", "Phone", "Phone2"})
        columns << d.quoteIdentifier(QLatin1String(c));
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from customer ");
}

// replace() is spoken alike by every backend we use.
QString withoutSeparators(const QString& quotedColumn)
{
    QString e = quotedColumn;
    // Wraps the column once per separator, from the inside out: replace(replace(Phone, ' ', ''),
    // '(', '') and so on, which turns 8 (904) 123-45-67 into 89041234567. Both arguments go to one
    // arg() call, so a percent sign in the column text is not taken for a place marker.
    for (const char* separator : {" ", "(", ")", "-", "+"})
        e = QStringLiteral("replace(%1, '%2', '')").arg(e, QLatin1String(separator));
    return e;
}
}

QString ShopStatements::clientsByPhonePattern(const SqlDialect& d)
{
    // The caller binds the pattern with its leading % and digits only, since the separators are
    // gone from the column side.
    const QString param = QLatin1Char(':') + QLatin1String(duplicatePhoneParam);
    return clientColumns(d) + QStringLiteral("where ") + withoutSeparators(d.quoteIdentifier(QStringLiteral("Phone")))
        + QStringLiteral(" like ") + param + QStringLiteral(" or ") + withoutSeparators(d.quoteIdentifier(QStringLiteral("Phone2")))
        + QStringLiteral(" like ") + param;
}

QString ShopStatements::clientsByName(const SqlDialect& d)
{
    return clientColumns(d) + QStringLiteral("where ")
        + d.textEquals(d.quoteIdentifier(QStringLiteral("Lmane")), QLatin1Char(':') + QLatin1String(duplicateSurnameParam))
        + QStringLiteral(" and ")
        + d.textEquals(d.quoteIdentifier(QStringLiteral("Name")), QLatin1Char(':') + QLatin1String(duplicateNameParam));
}

QString ShopStatements::carsByVin(const SqlDialect& d)
{
    QStringList columns;
    for (const char* c : {"IdCar", "Model", "Vin", "IdCust"})
        columns << d.quoteIdentifier(QLatin1String(c));
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from kolvaturParadox where ")
        + d.textEquals(d.quoteIdentifier(QStringLiteral("Vin")), QLatin1Char(':') + QLatin1String(duplicateVinParam));
}

QString ShopStatements::clientByNumber(const SqlDialect& d)
{
    return clientColumns(d) + QStringLiteral("where ") + d.quoteIdentifier(QStringLiteral("Idcust")) + QStringLiteral(" = :")
        + QLatin1String(clientNumberParam);
}

QStringList ShopStatements::auditSince(const SqlDialect& d)
{
    // The start moment is included, so a caller that continues from the last At it saw gets those
    // rows again; AuditId settles the order of rows with the same At.
    return {QStringLiteral("select AuditId, At, Workstation, TableName, RowKey, Action, ColumnName, OldValue, NewValue"),
            QStringLiteral("from ") + d.quoteIdentifier(QLatin1String(auditTableName)),
            QStringLiteral("where At >= :since order by At, AuditId")};
}
