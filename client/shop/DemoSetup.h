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
// Creates the stores the configuration names and fills any that are empty.
void fillStores(const Settings& settings);
}
