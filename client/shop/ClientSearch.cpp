/*
 * Changes what the client list shows by closing its query, putting a condition or a blank into its
 * where line and opening it again. Showing the full lists also cuts the two detail tables loose
 * from the current client, which lasts until the linking function ties them back.
 */
#include "ClientSearch.h"

#include "Unit3.h"

namespace {
const QString masterField = QStringLiteral("Номер");
// Counted from 0: the client statement's lines are select, from, then this one.
constexpr int whereSlot = 2;
}

void ClientSearch::find(TDataModule3& dm, std::optional<ClientSearchField> field, const QString& text)
{
    Dataset* clients = dm.ADOQuery1;
    clients->close();
    if (field) {
        clients->setSqlLine(whereSlot, ShopStatements::clientSearchCondition(*field, clients->connection()->dialect()));
        // A null text would bind as NULL and match nothing; empty text finds empty fields.
        clients->setParam(QLatin1String(ShopStatements::clientSearchParam), text.isNull() ? QStringLiteral("") : text);
    }
    clients->open();
}

void ClientSearch::showAll(TDataModule3& dm)
{
    dm.ADOQuery1->close();
    dm.ADOQuery1->setSqlLine(whereSlot, QStringLiteral(" "));
    dm.ADOQuery1->open();
}

void ClientSearch::showFullLists(TDataModule3& dm)
{
    dm.ADOQuery1->close();
    dm.Table1->close();
    dm.ADOTable1->close();
    // Unlinked while closed, so both tables reopen with the rows of every client.
    dm.ADOTable1->setMasterFields(QString());
    dm.Table1->setMasterFields(QString());
    dm.ADOQuery1->setSqlLine(whereSlot, QStringLiteral(" "));
    dm.ADOQuery1->open();
    dm.ADOTable1->open();
    dm.Table1->open();
}

void ClientSearch::linkTables(TDataModule3& dm)
{
    for (Dataset* detail : {dm.ADOTable1, dm.Table1}) {
        detail->setMasterFields(masterField);
        detail->setMasterSource(dm.DataSource1);
    }
}
