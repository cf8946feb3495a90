/*
 * Stateless functions for the snake's geometry, steering, collisions and speed; the caller passes
 * in positions, directions and the board each time. stepOf underlies movement, tail growth and
 * turns, while the two key lookups convert between arrow codes and stored directions.
 */
#include "SnakeRules.h"

namespace SnakeRules {

QPoint stepOf(quint8 direction)
{
    constexpr int c = SnakeBoard::CellSize;
    switch (direction) {
    case Left: return {-c, 0};
    case Up: return {0, -c};
    case Right: return {c, 0};
    case Down: return {0, c};
    default: return {0, 0};
    }
}

QPoint behind(QPoint tailPosition, quint8 tailDirection)
{
    // A tail at (150, 150) moving left steps by (-15, 0), so the new segment goes to (165, 150).
    return tailPosition - stepOf(tailDirection);
}

quint8 directionOfKey(quint16 key)
{
    switch (key) {
    case KeyLeft: return Left;
    case KeyUp: return Up;
    case KeyRight: return Right;
    case KeyDown: return Down;
    default: return 0;
    }
}

quint16 keyOfDirection(quint8 direction)
{
    switch (direction) {
    case Left: return KeyLeft;
    case Up: return KeyUp;
    case Right: return KeyRight;
    case Down: return KeyDown;
    default: return 0;
    }
}

std::optional<Turn> turnFor(quint16 key, quint8 headDirection)
{
    const quint8 wanted = directionOfKey(key);
    const bool headVertical = headDirection == Up || headDirection == Down;
    const bool headHorizontal = headDirection == Left || headDirection == Right;
    const bool wantedVertical = wanted == Up || wanted == Down;
    const bool wantedHorizontal = wanted == Left || wanted == Right;
    if (!((headVertical && wantedHorizontal) || (headHorizontal && wantedVertical)))
        return std::nullopt;
    // The head has already stepped, say from (150, 150) left to (135, 150). Turning up adds (0,
    // -15) - (-15, 0) = (15, -15), which puts it at (150, 135).
    return Turn{stepOf(wanted) - stepOf(headDirection), wanted};
}

quint8 collision(QPoint head, const QList<QPoint> &otherSegments, const SnakeBoard &board)
{
    if (otherSegments.contains(head))
        return HitLoses;
    // Positions stay whole cells, so a head off the board is always a full cell out:
    // it has run into the edge.
    const int x = head.x() / SnakeBoard::CellSize;
    const int y = head.y() / SnakeBoard::CellSize;
    if (head.x() < 0 || head.y() < 0 || !SnakeBoard::contains(x, y))
        return HitLoses;
    // Works as a result code because Wall equals HitLoses (1) and Food equals HitFood (2).
    return board.cell(x, y);
}

int intervalAfterFood(int interval)
{
    // 20 becomes 10; 10 would become 0, so it stays at the floor.
    const int faster = interval - 10;
    return faster <= 0 ? FastestInterval : faster;
}

QString speedText(int interval, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // 10 - interval / 50 as one division: subtracting the rounded 9.8 from 10 would
    // show 0.199999999999999 instead of 0.2.
    const double speed = (10.0 * 50 - interval) / 50.0;
    return plain.toString(speed, 'g', 15);
}

} // namespace SnakeRules
