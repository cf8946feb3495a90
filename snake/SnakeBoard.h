#pragma once

#include <QList>
#include <QPoint>
#include <QRandomGenerator>

#include <array>
#include <optional>

// The 20 by 20 cells of the play area: what the map put there and where the food lies.
// It knows nothing of the snake, whose segments are controls of the window.
class SnakeBoard
{
public:
    static constexpr int Columns = 20;
    static constexpr int Rows = 20;
    static constexpr int CellSize = 15;   // pixels per cell side

    // Values a map gives; any other value is drawn as empty and lets the snake pass.
    static constexpr quint8 Empty = 0;
    static constexpr quint8 Wall = 1;
    static constexpr quint8 Food = 2;

    static bool contains(int x, int y) { return x >= 0 && x < Columns && y >= 0 && y < Rows; }

    quint8 cell(int x, int y) const { return cells_[x][y]; }
    void setCell(int x, int y, quint8 value) { cells_[x][y] = value; }

    // Turns every food cell back into an empty one; returns the cells it emptied.
    QList<QPoint> clearFood();

    // Puts food on a random empty cell of columns and rows 0 to 18 and returns it.
    // Returns nothing when no such cell is empty.
    std::optional<QPoint> placeFood(QRandomGenerator &random);

private:
    static constexpr int FoodColumns = Columns - 1;   // the last column never gets food
    static constexpr int FoodRows = Rows - 1;         // nor the last row

    std::array<std::array<quint8, Rows>, Columns> cells_{};   // [column][row]
};
