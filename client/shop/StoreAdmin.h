#pragma once
// The administrator's store work: the program only opens stores that exist,
// so creating them at the configured places happens here, on request.
#include "Connection.h"

#include <QStringList>

class Settings;

namespace StoreAdmin {
// Creates both stores the configuration names, with every table missing in
// them; existing tables and rows are left as they are. Returns where they are.
// A server password given here is used instead of the one libpq would find.
QStringList createStores(const Settings& settings, const QString& serverPassword = QString());
}
