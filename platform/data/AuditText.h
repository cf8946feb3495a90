#pragma once
// Pieces of the audit triggers that every dialect writes alike.
#include "StoreSchema.h"

#include <QString>
#include <QStringList>

namespace AuditText {
// The table's key column; the audited table always has one.
QString keyOf(const TableSpec& table);
// Every column but the key: what an insert or delete records, and what an
// update compares.
QStringList recordedColumns(const TableSpec& table);
// A string literal of the text, quotes doubled.
QString literal(const QString& text);
// What the log says when something tries to change it.
inline const char* refusal = "The audit log cannot be changed";
}
