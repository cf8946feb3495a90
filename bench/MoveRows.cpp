#include "MoveRows.h"

#include "ProgramRun.h"

#include <QDir>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xtest.h>

namespace {
using Clock = std::chrono::steady_clock;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply)
{
    return Reply<T>(reply, &std::free);
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The next event, waiting until `deadline` at most; null when none came.
xcb_generic_event_t* nextEvent(xcb_connection_t* c, Clock::time_point deadline)
{
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c))
            return e;
        const double left = msBetween(Clock::now(), deadline);
        if (left <= 0)
            return nullptr;
        poll(&fd, 1, std::max(1, int(left)));
    }
}

// Keys and clicks as a keyboard and a mouse would give them, through XTest.
class InputDevice {
public:
    explicit InputDevice(xcb_connection_t* c) : m_c(c)
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_minCode = setup->min_keycode;
        const auto cookie = xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1);
        const auto mapping = owned(xcb_get_keyboard_mapping_reply(c, cookie, nullptr));
        if (!mapping)
            throw std::runtime_error("cannot read the keyboard mapping");
        m_perCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    }

    // Press and release, with a modifier held when one is given.
    void type(xcb_keysym_t key, xcb_keysym_t modifier = 0)
    {
        if (modifier)
            fake(XCB_KEY_PRESS, code(modifier));
        fake(XCB_KEY_PRESS, code(key));
        fake(XCB_KEY_RELEASE, code(key));
        if (modifier)
            fake(XCB_KEY_RELEASE, code(modifier));
        xcb_flush(m_c);
    }

    void moveTo(int x, int y)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, x, y, 0);
        xcb_flush(m_c);
    }

    void click(int x, int y)
    {
        moveTo(x, y);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        xcb_flush(m_c);
    }

private:
    void fake(std::uint8_t type, std::uint8_t detail)
    {
        xcb_test_fake_input(m_c, type, detail, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }

    xcb_keycode_t code(xcb_keysym_t key) const
    {
        for (std::size_t i = 0; i < m_keysyms.size(); ++i)
            if (m_keysyms[i] == key)
                return xcb_keycode_t(m_minCode + i / m_perCode);
        throw std::runtime_error("a key the benchmark sends is not on the display's keyboard");
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    int m_minCode = 0;
    int m_perCode = 1;
    std::vector<xcb_keysym_t> m_keysyms;
};

// What the X server draws into one window (damage), and the program's answer
// to a ping: sent after the first damage, it comes back once the program has
// flushed that repaint whole, since its requests reach the server in order.
class RepaintWatch {
public:
    RepaintWatch(xcb_connection_t* c, xcb_window_t window) : m_c(c), m_window(window)
    {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
        if (!ext || !ext->present)
            throw std::runtime_error("the X display has no DAMAGE extension");
        m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        m_damage = xcb_generate_id(c);
        xcb_damage_create(c, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        m_protocols = atom(c, "WM_PROTOCOLS");
        m_ping = atom(c, "_NET_WM_PING");
        xcb_flush(c);
    }

    ~RepaintWatch()
    {
        xcb_damage_destroy(m_c, m_damage);
        xcb_flush(m_c);
    }

    // Milliseconds from `sent` to the last damage of the repaint that follows
    // it, -1 when nothing was drawn within `waitMs`. `split` tells whether
    // the program drew again after it had flushed the first frame.
    double repaintAfter(Clock::time_point sent, int waitMs, bool* split = nullptr)
    {
        Clock::time_point last;
        if (!waitForDamage(Clock::now() + std::chrono::milliseconds(waitMs), &last))
            return -1;
        // Damage before the first answer may be the rest of the first frame;
        // damage before a later one is a frame drawn after it.
        int rounds = 0;
        while (rounds < 50 && pingSawDamage(&last))
            ++rounds;
        if (split)
            *split = rounds > 1;
        return msBetween(sent, last);
    }

    // Waits until the program draws nothing for `quietMs`.
    void settle(int quietMs)
    {
        for (int i = 0; i < 100; ++i) {
            Clock::time_point last;
            if (!waitForDamage(Clock::now() + std::chrono::milliseconds(quietMs), &last))
                return;
            while (pingSawDamage(&last)) {
            }
        }
    }

private:
    bool isDamage(const xcb_generic_event_t* e) const
    {
        return (e->response_type & 0x7f) == m_damageEvent
               && reinterpret_cast<const xcb_damage_notify_event_t*>(e)->damage == m_damage;
    }

    bool isAnswer(const xcb_generic_event_t* e, std::uint32_t serial) const
    {
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        return m->type == m_protocols && m->data.data32[0] == m_ping && m->data.data32[1] == serial;
    }

    bool waitForDamage(Clock::time_point deadline, Clock::time_point* at)
    {
        while (xcb_generic_event_t* e = nextEvent(m_c, deadline)) {
            const bool damage = isDamage(e);
            std::free(e);
            if (damage) {
                *at = Clock::now();
                return true;
            }
        }
        return false;
    }

    // Pings the program and waits for its answer; true when more damage came
    // first (its time in `last`).
    bool pingSawDamage(Clock::time_point* last)
    {
        const std::uint32_t serial = ++m_serial;
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = m_window;
        ping.type = m_protocols;
        ping.data.data32[0] = m_ping;
        ping.data.data32[1] = serial;
        ping.data.data32[2] = m_window;
        xcb_send_event(m_c, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(m_c);
        bool sawDamage = false;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (xcb_generic_event_t* e = nextEvent(m_c, deadline)) {
            const bool damage = isDamage(e);
            const bool answer = isAnswer(e, serial);
            std::free(e);
            if (damage) {
                sawDamage = true;
                *last = Clock::now();
            }
            if (answer)
                return sawDamage;
        }
        throw std::runtime_error("Kolvatur did not answer a ping within 5 s");
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window;
    xcb_damage_damage_t m_damage = 0;
    std::uint8_t m_damageEvent = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    std::uint32_t m_serial = 0;
};

// Where the main window's top left corner is on the screen.
QPoint originOf(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto reply = owned(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!reply)
        throw std::runtime_error("cannot find Kolvatur's main window on the screen");
    return {reply->dst_x, reply->dst_y};
}

// The first client's first cell in DBGrid1, in the main window: below the
// menu bar and the tabs, the grid at (10, 88) of its tab, past the row
// indicator and the header.
const QPoint firstClientCell(46, 165);
// The middle of the "Полные списки" button, in the main window.
const QPoint fullListsButton(82, 72);
// Somewhere on the tab's background, clear of every control.
const QPoint awayFromControls(700, 850);

// The part of the main window the screen shows (read from the root: a
// window reaching past the screen's edge cannot be read itself).
QImage screenshotOf(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return {};
    const QRect shown = QRect(originOf(c, window), QSize(geometry->width, geometry->height))
                            .intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    const auto image = owned(xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, shown.x(), shown.y(),
                                                                  shown.width(), shown.height(), ~0u),
                                                 nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < shown.width() * shown.height() * 4)
        return {};
    return QImage(xcb_get_image_data(image.get()), shown.width(), shown.height(), shown.width() * 4, QImage::Format_RGB32).copy();
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * v.size()))];
}
}

MoveFigures MoveRows::clientMoves(const QString& program, const QString& configHome, int moves, int cycle,
                                  const QString& screenshot, Details details)
{
    RunningProgram running(program, configHome);
    running.waitForSequenceEnd();
    xcb_connection_t* c = ProgramRun::display();
    const xcb_window_t window = running.mainWindow();
    RepaintWatch watch(c, window);
    InputDevice input(c);
    watch.settle(300);

    const QPoint origin = originOf(c, window);
    input.type(XK_f, XK_Control_L); // the quick find, on the "Главная" tab
    watch.settle(200);
    if (details == Details::Still) {
        const QPoint button = origin + fullListsButton;
        input.click(button.x(), button.y());
        watch.settle(500);
    }
    const QPoint cell = origin + firstClientCell;
    input.click(cell.x(), cell.y());
    const QPoint away = origin + awayFromControls;
    input.moveTo(away.x(), away.y());
    watch.settle(200);

    std::vector<double> times;
    MoveFigures f;
    const double cpuBefore = running.cpuMs();
    for (int i = 0; i < moves; ++i) {
        if (i > 0 && i % cycle == 0) {
            input.type(XK_Home, XK_Control_L);
            watch.settle(100);
        }
        const Clock::time_point sent = Clock::now();
        input.type(XK_Down);
        bool split = false;
        const double ms = watch.repaintAfter(sent, 1000, &split);
        if (ms < 0)
            throw std::runtime_error("a Down key in DBGrid1 was not repainted within a second");
        times.push_back(ms);
        f.splitRepaints += split ? 1 : 0;
    }
    f.cpuMs = (running.cpuMs() - cpuBefore) / moves;
    if (!screenshot.isEmpty()) {
        watch.settle(300);
        screenshotOf(c, window).save(screenshot);
    }
    f.moves = moves;
    f.medianMs = percentile(times, 0.5);
    f.highMs = percentile(times, 0.99);
    return f;
}

int MoveRows::printMoves(const QString& program, const QString& shopFolder, int moves, int cycle, const QString& screenshot,
                         Details details)
{
    try {
        const MoveFigures f = clientMoves(program, QDir(shopFolder).filePath(QStringLiteral("config")), moves, cycle, screenshot, details);
        std::printf("%d client moves: median %.3f ms, 99th percentile %.3f ms, %d repaints in more than one frame, "
                    "%.3f ms of Kolvatur's processor time per move\n",
                    f.moves, f.medianMs, f.highMs, f.splitRepaints, f.cpuMs);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "moves failed: %s\n", e.what());
        return 1;
    }
}
