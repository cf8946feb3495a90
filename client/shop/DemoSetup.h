#pragma once
// First-start demo: a configuration pointing at demo stores in the user's data
// folder, and the stores filled with a few clients, cars and archived orders.
#include <QString>

class Settings;

namespace DemoSetup {
// The edit-mode password of the demo configuration, as the README states it.
inline constexpr const char* demoEditPassword = "123";
// Writes the demo configuration unless the file exists; returns true if written.
bool writeConfig(Settings& settings, const QString& dataFolder, const QString& gamesRoot);
// Creates the stores the configuration names and fills both with demo data
// when every table of both is empty. Otherwise adds nothing and returns the
// first table that holds rows; returns an empty string once filled.
QString fillStores(const Settings& settings);
}
