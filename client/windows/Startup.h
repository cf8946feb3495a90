#pragma once
// The program's start: every window and the data module, created once each
// in their fixed order, and the run of the message loop.
class Settings;

namespace Startup {
// Creates Form1, Form2, DataModule3, Form4 ... Form10. When the data module
// cannot be created, shows the "Application Error" box, destroys what was
// made and returns false: the program then ends with exit code 1. With
// loadInBackground the start-up datasets are still being read on return.
bool createAll(const Settings& settings, bool loadInBackground = false);
// Destroys every window and the data module (the end of the program).
void destroyAll();
// The whole program: create, show the splash at once while the data is read
// in the background, run the loop, destroy. A failed read shows the
// "Application Error" box and ends the program with exit code 1. Once the
// main window is on screen the day's automatic backup is begun behind it
// (see BackupOnStart); the program ends when a backup under way is written.
// Without a configuration the first-start dialog comes first: its OK goes on
// into this start on the shop it made, its Cancel ends with exit code 0.
int run(const Settings& settings);
}
