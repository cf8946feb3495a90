#pragma once
// The audit log of both stores, merged in time order, as the administrator
// reads it: one line per recorded change.
#include <QDate>
#include <QStringList>

class Settings;

namespace AuditReport {
// Lines of every change from the start of `since` on (all of them for a null
// date); throws DatabaseError when a store cannot be read.
QStringList lines(const Settings& settings, const QDate& since);
}
