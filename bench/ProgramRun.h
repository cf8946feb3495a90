#pragma once
// Starts the real Kolvatur program on an X display and watches the display
// for its windows being mapped, so the times are those a user sees: from the
// start of the process to the splash on screen, and to the main window on
// screen (which the program shows only once its data is open). The peak
// resident memory is read from /proc once the splash sequence has ended.
#include <QString>

struct ProgramFigures {
    double splashMs = -1;  // process start to the splash on screen
    double mainMs = -1;    // process start to the main window on screen
    double peakRssBytes = 0;
};

namespace ProgramRun {
// True when an X display can be reached (run the benchmark under xvfb-run).
bool displayAvailable();
// Runs `program` with XDG_CONFIG_HOME set to configHome; throws
// std::runtime_error when a window does not appear within a minute.
ProgramFigures run(const QString& program, const QString& configHome);
}
