#pragma once
// The shop's statements, each in one place: its text line by line (slot lines
// included), the table its rows are written back to and how its fields show.
// They are built from the backend's vocabulary and keep one line structure on
// every backend, so writing line n of a statement means the same thing everywhere.
#include "FieldDef.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class SqlDialect;
namespace SnapshotLoader {
struct FollowColumn;
}

enum class ShopStatement {
    ClientList,       // ADOQuery1
    ArchiveList,      // ADOQuery2
    AddClient,        // ADOQuery3
    ArchiveInsert,    // ADOQuery4
    ArchiveTotal,     // ADOQuery6
    OrderTotal,       // ADOQuery7
    OrderWithClients, // ADOQuery8
    ClearOrder,       // ADOQuery9
    AddCar,           // Query1
    DeleteCars,       // Query2
};

struct StatementDef {
    QStringList lines;
    // Rows written back to updateTable by keyField; columns maps the
    // statement's field names to the table's columns. Empty: read-only.
    QString updateTable;
    QString keyField;
    QHash<QString, QString> columns;
    QList<FieldDef> fieldDefaults;
};

// The four orders of the archive list.
enum class ArchiveSortKey { ClientNumber, Name, Price, Date };
// The archive list's hidden field: each line's stored Date, as the store keeps it.
inline constexpr const char* archiveMomentField = "Date";

// What the client search compares the text with.
enum class ClientSearchField { Name, Surname, Phone };

// The move of the current order into the archive, as the scratch statement
// runs it: the copy's lines, then line 0 rewritten (lines 1 and 2 emptied) to
// delete. Both keep the last line, which holds them to the same lines.
struct ArchiveMoveText {
    QStringList copy;
    // Empty where the copy itself removes the lines it copies.
    QString deleteLine;
    // The parameter of the last line: the highest line number present when the move began.
    QString lastLineParam;
};

namespace ShopStatements {
StatementDef definition(ShopStatement which, const SqlDialect& dialect);
// The where slot of the archive list and its total: the period :D1 to :D2.
QString archivePeriodCondition(const SqlDialect& dialect);
// The where slot of the client list: the field (for the phone, either phone)
// equals the parameter clientSearchParam, however its letters are cased and
// whatever blanks trail either side.
QString clientSearchCondition(ClientSearchField field, const SqlDialect& dialect);
inline constexpr const char* clientSearchParam = "SearchText";
// The values slots of the client and car inserts: one parameter per column of line 0.
QString addClientValues();
QString addCarValues();
// The order slot of the archive list. The words are plain column names that
// every backend we speak reads as they are.
QString archiveOrder(ArchiveSortKey key, bool descending);
// The archive list's columns (with no period and no order) as taken from
// the rows of the whole archive table, read in its schema's column order:
// the list's own columns in turn, then the day of its date as text.
std::vector<SnapshotLoader::FollowColumn> archiveListFromTable();
// The archive move's statement lines, and the query of the line bound it uses.
ArchiveMoveText archiveMove(const SqlDialect& dialect);
QString lastCurrentOrderLine(const SqlDialect& dialect);

// The look-ups before a client or car is added, run against the store so a
// row another workstation stored counts. Values travel as the parameters named.
// Clients either of whose phones, without blanks, brackets, dashes and plus
// signs, is LIKE duplicatePhoneParam: the caller's pattern narrows, the
// caller's own comparison of the normalised numbers decides.
QString clientsByPhonePattern(const SqlDialect& dialect);
inline constexpr const char* duplicatePhoneParam = "PhonePattern";
// Clients whose surname and first name equal the parameters, letter case
// and trailing blanks aside.
QString clientsByName(const SqlDialect& dialect);
inline constexpr const char* duplicateNameParam = "FirstName";
inline constexpr const char* duplicateSurnameParam = "Surname";
// Cars whose VIN equals the parameter, letter case and trailing blanks aside.
QString carsByVin(const SqlDialect& dialect);
inline constexpr const char* duplicateVinParam = "Vin";
// The client of the number given as the parameter.
QString clientByNumber(const SqlDialect& dialect);
inline constexpr const char* clientNumberParam = "Number";
// Every audit entry of a store from :since on, oldest first.
QStringList auditSince(const SqlDialect& dialect);
}
