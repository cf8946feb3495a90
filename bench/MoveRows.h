#pragma once
// Client moves in the started Kolvatur, as the clerk gets them: Down keys go
// to DBGrid1 through the X server (XTest), and each move is timed from the
// key to the last part of its repaint reaching the screen (X damage on the
// main window). The repaint is known to be whole when the program, asked
// with a _NET_WM_PING after the first damage, answers with no more damage
// before its answer.
#include <QString>

struct MoveFigures {
    double medianMs = 0;
    double highMs = 0;       // 99th percentile
    int moves = 0;
    int splitRepaints = 0;   // moves whose repaint came in more than one frame
    double cpuMs = 0;        // the program's processor time per move, all threads
};

namespace MoveRows {
// Whether the grids that follow the client do (as the program starts), or
// stand still after "Полные списки" showed them whole: what a move costs
// the program and the display when nothing but the clients' grid changes.
enum class Details { Follow, Still };
// Starts `program` on the shop whose configuration is under configHome,
// opens the "Главная" tab, clicks the first client and presses Down `moves`
// times; after each `cycle` moves Ctrl+Home goes back to the first client
// (untimed), for a shop with fewer clients than moves. With a screenshot
// path, the main window is saved there as the screen shows it after the
// last move. Throws std::runtime_error when a move is not repainted within
// a second.
MoveFigures clientMoves(const QString& program, const QString& configHome, int moves, int cycle,
                        const QString& screenshot = {}, Details details = Details::Follow);
// The same on a shop made by "bench_shop generate FOLDER", printed: for a
// profiler to watch the program while the keys go, or to compare the screen.
int printMoves(const QString& program, const QString& shopFolder, int moves, int cycle, const QString& screenshot,
               Details details = Details::Follow);
}
