/*
 * Keeps the food on the grid: placing turns one empty cell into food, and clearing turns food back
 * and reports the cells so a caller can repaint them.
 */
#include "SnakeBoard.h"

QList<QPoint> SnakeBoard::clearFood()
{
    QList<QPoint> emptied;
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Columns; ++x)
            if (cells_[x][y] == Food) {
                cells_[x][y] = Empty;
                emptied.append(QPoint(x, y));
            }
    return emptied;
}

std::optional<QPoint> SnakeBoard::placeFood(QRandomGenerator &random)
{
    bool anyFree = false;
    for (int x = 0; x < FoodColumns && !anyFree; ++x)
        for (int y = 0; y < FoodRows && !anyFree; ++y)
            anyFree = cells_[x][y] == Empty;
    // Without this check a board with no free cell would keep us drawing forever.
    if (!anyFree)
        return std::nullopt;

    // Occupied cells are simply drawn again, so each empty cell among the 19 by 19 is equally
    // likely.
    for (;;) {
        const int x = random.bounded(FoodColumns);
        const int y = random.bounded(FoodRows);
        if (cells_[x][y] == Empty) {
            cells_[x][y] = Food;
            return QPoint(x, y);
        }
    }
}
