/*
 * Starts the program under test, times its windows as the X server maps them, and reads its memory
 * and processor use from /proc. One shared X connection serves each run: the constructor of
 * RunningProgram first empties its event queue, then launches the process and reads map events
 * until the main window is seen or a minute passes. The later readings need the process alive,
 * which the object guarantees by killing it only on destruction. ProgramRun::run strings these
 * steps together for a single start.
 */
#include "ProgramRun.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString titleOf(xcb_connection_t* c, xcb_window_t window)
{
    // The length 256 counts 4-byte units, so up to 1024 bytes of title are read, whatever text
    // type the property has. A window destroyed in the meantime gives no reply, hence an empty
    // title that matches nothing.
    const auto cookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

double residentHighWater(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The line looks like "VmHWM: 51200 kB": cutting the 6 characters of the label and taking the
    // first word gives 51200, times 1024 is 52428800 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

// The splash's designed sequence ends 164 ticks of 10 ms after it starts.
constexpr int sequenceEndMs = 1640;
}

namespace {
// One connection for the whole run, watching the root's children. An X server
// resets when its last client leaves and refuses connections meanwhile: kept
// open, it stays a client between the programs it watches.
xcb_connection_t* watcher()
{
    // If the lambda throws, the static stays uninitialised and the next call tries to connect
    // again.
    static xcb_connection_t* c = [] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns a connection object even on failure, so the error has to be asked
        // for.
        if (xcb_connection_has_error(connection))
            throw std::runtime_error("cannot connect to the X display");
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // Structure notify too: the program answers a ping with an event on the root.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        return connection;
    }();
    return c;
}
}

bool ProgramRun::displayAvailable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    try {
        watcher();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

xcb_connection_t* ProgramRun::display()
{
    return watcher();
}

RunningProgram::RunningProgram(const QString& program, const QString& configHome)
{
    xcb_connection_t* c = watcher();
    // What the previous program left is not this one's.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // An inherited platform choice such as offscreen would keep the windows off the X display, and
    // the wait below would run out.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());

    m_start = Clock::now();
    m_process.start(program, {});
    // The queue is asked before poll, because events xcb has already read no longer make the
    // descriptor readable. The 2 ms limit also lets the loop notice the minute running out.
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (m_figures.mainMs < 0 && msSince(m_start) < 60000) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            poll(&fd, 1, 2);
            continue;
        }
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((e->response_type & ~0x80) == XCB_MAP_NOTIFY) {
            // Taken before the title is fetched, so that round trip to the server is not counted
            // in the figure.
            const double at = msSince(m_start);
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
            const QString title = titleOf(c, window);
            if (title == QLatin1String("Kolvatur DataBase") && m_figures.splashMs < 0) {
                m_figures.splashMs = at;
            } else if (title == QLatin1String("Kolvatur")) {
                m_figures.mainMs = at;
                m_mainWindow = window;
            }
        }
        std::free(e);
    }
    // A destructor body does not run for an object whose constructor throws, so the process is
    // stopped here.
    if (m_figures.mainMs < 0) {
        m_process.kill();
        m_process.waitForFinished();
        throw std::runtime_error("Kolvatur showed no main window within a minute");
    }
}

RunningProgram::~RunningProgram()
{
    m_process.kill();
    m_process.waitForFinished();
}

void RunningProgram::waitForSequenceEnd()
{
    // With the splash at 200 ms this waits until 200 + 1640 + 300 = 2140 ms after the start.
    // Without a splash the -1 counts as 0, giving 1940 ms.
    const double end = std::max(m_figures.splashMs, 0.0) + sequenceEndMs + 300;
    while (msSince(m_start) < end)
        QThread::msleep(10);
}

double RunningProgram::peakRss() const
{
    return residentHighWater(m_process.processId());
}

double RunningProgram::cpuMs() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // After the command's name in parentheses: utime and stime are the 12th and 13th fields.
    const QByteArray line = stat.readAll();
    // The name may itself contain spaces or parentheses, so the split starts after the last one.
    // Times are in clock ticks: 30 + 20 ticks at 100 per second make 500 ms.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

ProgramFigures ProgramRun::run(const QString& program, const QString& configHome)
{
    RunningProgram running(program, configHome);
    ProgramFigures f = running.figures();
    if (f.splashMs >= 0) {
        running.waitForSequenceEnd();
        f.peakRssBytes = running.peakRss();
    }
    return f;
}
