#pragma once
// What the clients tab's search buttons do to the data module: the client
// list's where slot with the search text bound, and the two detail links
// (cars, archive lines) switched off and on together.
#include "ShopStatements.h"

#include <QString>
#include <optional>

class TDataModule3;

namespace ClientSearch {
// Reopens the client list; with a field, first writes its condition with the
// text bound as typed (without a field the condition in force stays).
void find(TDataModule3& dm, std::optional<ClientSearchField> field, const QString& text);
// Every client, the links as they are.
void showAll(TDataModule3& dm);
// Every client, every car and every archive line: both links off.
void showFullLists(TDataModule3& dm);
// Both links on again at once, following the current client; nothing reopens.
void linkTables(TDataModule3& dm);
}
