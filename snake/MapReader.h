#pragma once

#include "SnakeBoard.h"

#include <QString>

#include <functional>
#include <stdexcept>

// A map file that could not be read to its end; what() is the message shown to the user.
class MapLoadError : public std::runtime_error
{
public:
    explicit MapLoadError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// Reads a map file: 400 cells, one value per line, row by row from the top left.
// Only the first token of a line counts; blank lines and leading blanks are skipped,
// a cell keeps the value's low eight bits, and cells past the end of the file are 0.
class MapReader
{
public:
    // Called for each wall cell as soon as it is read, so a caller can draw the walls
    // while loading and keeps those read before a failure.
    using WallFound = std::function<void(int x, int y)>;

    // Fills every cell of board from fileName. Throws MapLoadError ("File not found",
    // "Invalid numeric input", a file over 64 KiB, ...) and leaves the cells read so
    // far in board.
    static void read(const QString &fileName, SnakeBoard &board, const WallFound &wallFound = {});
};
