#pragma once
// Starts the real Kolvatur program on an X display and watches the display
// for its windows being mapped, so the times are those a user sees: from the
// start of the process to the splash on screen, and to the main window on
// screen (which the program shows only once its data is open). The peak
// resident memory is read from /proc once the splash sequence has ended.
#include <QProcess>
#include <QString>
#include <chrono>
#include <xcb/xcb.h>

struct ProgramFigures {
    double splashMs = -1;  // process start to the splash on screen
    double mainMs = -1;    // process start to the main window on screen
    double peakRssBytes = 0;
};

// A started Kolvatur, running until this object goes: for a benchmark that
// drives it through the X server once its main window is on screen.
class RunningProgram {
public:
    // Throws std::runtime_error when the main window does not appear within a minute.
    RunningProgram(const QString& program, const QString& configHome);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    const ProgramFigures& figures() const { return m_figures; }
    xcb_window_t mainWindow() const { return m_mainWindow; }
    qint64 processId() const { return m_process.processId(); }
    // Returns once the splash's designed sequence has ended and the splash is gone.
    void waitForSequenceEnd();
    // The resident memory's high-water mark so far.
    double peakRss() const;
    // Processor time the program has used so far, all its threads, in ms.
    double cpuMs() const;

private:
    QProcess m_process;
    std::chrono::steady_clock::time_point m_start;
    ProgramFigures m_figures;
    xcb_window_t m_mainWindow = XCB_WINDOW_NONE;
};

namespace ProgramRun {
// True when an X display can be reached (run the benchmark under xvfb-run).
bool displayAvailable();
// The benchmark's one connection to the display. It watches the root's
// children being mapped; events for other windows may be asked for on it.
xcb_connection_t* display();
// Runs `program` with XDG_CONFIG_HOME set to configHome until its splash
// sequence has ended; throws std::runtime_error when a window does not
// appear within a minute.
ProgramFigures run(const QString& program, const QString& configHome);
}
