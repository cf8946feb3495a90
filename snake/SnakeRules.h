#pragma once

#include "SnakeBoard.h"

#include <QList>
#include <QLocale>
#include <QPoint>
#include <QString>

#include <optional>

// How the snake moves, turns, grows and speeds up, on plain positions and directions
// (pixels of the play area, one cell = 15 pixels), apart from any widget.
namespace SnakeRules {

// Directions as the segments store them.
constexpr quint8 Left = 1;
constexpr quint8 Up = 2;
constexpr quint8 Right = 3;
constexpr quint8 Down = 4;

// Key codes of the arrow keys as the turning table speaks of them.
constexpr quint16 KeyLeft = 37;
constexpr quint16 KeyUp = 38;
constexpr quint16 KeyRight = 39;
constexpr quint16 KeyDown = 40;

// Where a new game's head starts, cell (10, 10).
constexpr QPoint HeadStart{150, 150};

// Timer interval at the start of a game, and its floor.
constexpr int StartInterval = 500;
constexpr int FastestInterval = 10;

// Pixel offset of one tick in a direction.
QPoint stepOf(quint8 direction);

// Where a segment added behind a tail at tailPosition, moving in tailDirection, goes.
QPoint behind(QPoint tailPosition, quint8 tailDirection);

// Direction an arrow key asks for (0 for any other key), and back.
quint8 directionOfKey(quint16 key);
quint16 keyOfDirection(quint8 direction);

// A turn of the head: the shift that takes back this tick's step and makes it in the
// new direction instead.
struct Turn {
    QPoint shift;
    quint8 direction;
};

// The turn that key makes for a head moving in headDirection; nothing for a key along
// the head's own line of travel, so the snake cannot reverse.
std::optional<Turn> turnFor(quint16 key, quint8 headDirection);

// What collision() reports beside plain board values.
constexpr quint8 HitLoses = 1;   // a wall, the snake itself or the edge of the board
constexpr quint8 HitFood = 2;

// What the head has run into: 1 when it lies on another segment or has left the board,
// otherwise the board's value of the cell under it.
quint8 collision(QPoint head, const QList<QPoint> &otherSegments, const SnakeBoard &board);

// The timer interval after one more food.
int intervalAfterFood(int interval);

// The speed shown for an interval, in the locale's number format.
QString speedText(int interval, const QLocale &locale = QLocale());

} // namespace SnakeRules
