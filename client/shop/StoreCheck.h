#pragma once
// Whether a store can still be read: SQLite's integrity check on a file
// store, every table read to its end on a server.
#include "Connection.h"

#include <QStringList>

class BackupFolder;
class Settings;

namespace StoreCheck {
// What is damaged in the store, in the engine's words; empty when it is whole.
QStringList damage(const ConnectionParams& store, const StoreSchema& schema);
// The store in words: its file, or the server's database and schema.
QString storeName(const ConnectionParams& store);
// True when SQLite's words say a file is damaged: a page that makes no sense
// (SQLITE_CORRUPT) or a file that is no database at all (SQLITE_NOTADB).
bool isDamage(const QString& engineWords);
// The tables of a store on a server that the server cannot read from its
// files (a page corrupted, a file lost); empty for a file store, or when the
// server cannot be reached at all.
QStringList unreadableTables(const ConnectionParams& store, const StoreSchema& schema);
// The start-up box's text when `engineWords` tell of a damaged store, or on
// a server when a table cannot be read from its files: each damaged store
// (on a server with the table) with the engine's words, and the way back.
// Empty otherwise.
QString startupMessage(const Settings& settings, const QString& engineWords);
// How to get the shop back: restore the newest automatic backup in `folder`,
// named in full, or any backup when the folder holds none.
QString wayBack(const BackupFolder& folder);
}
