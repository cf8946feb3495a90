#include "MapReader.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

// Walks a text file the way line-oriented integer reading does: a token ends at any
// blank or control character, a line ends at CR, LF or CR LF.
class TokenCursor
{
public:
    explicit TokenCursor(QFile &file) : file_(file) {}

    // The next token after blanks and line ends; empty at the end of the file.
    QByteArray nextToken()
    {
        char c;
        while (peek(c) && isBlank(c))
            take();
        QByteArray token;
        while (peek(c) && !isBlank(c))
            token.append(take());
        return token;
    }

    // Drops what is left of the current line, line end included.
    void skipLine()
    {
        char c;
        while (peek(c) && c != '\r' && c != '\n')
            take();
        if (peek(c) && c == '\r') {
            take();
            if (peek(c) && c == '\n')
                take();
        } else if (peek(c) && c == '\n') {
            take();
        }
    }

private:
    static bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

    bool peek(char &c)
    {
        if (file_.peek(&c, 1) == 1)
            return true;
        if (file_.error() != QFileDevice::NoError)
            throw MapLoadError(QStringLiteral("Disk read error"));
        return false;
    }

    char take()
    {
        char c = 0;
        file_.getChar(&c);
        return c;
    }

    QFile &file_;
};

// A decimal integer with an optional sign that fits 32 bits, or nothing.
bool parseInteger(const QByteArray &token, qint32 &value)
{
    int i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    if (i == token.size())
        return false;
    qint64 magnitude = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return false;
        magnitude = magnitude * 10 + (token[i] - '0');
        if (magnitude > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<qint32>::max())
        return false;
    value = static_cast<qint32>(signedValue);
    return true;
}

// Far above any real map (400 short lines), low enough that a wrong file picked
// from the maps folder is refused before the game spends seconds reading it.
constexpr qint64 MaxMapBytes = 64 * 1024;

} // namespace

void MapReader::read(const QString &fileName, SnakeBoard &board, const WallFound &wallFound)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw MapLoadError(QStringLiteral("File not found"));
    // Only regular files: opening a pipe or a device named like a map would hang the game.
    QFile file(fileName);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw MapLoadError(QStringLiteral("File access denied"));
    if (file.size() > MaxMapBytes)
        throw MapLoadError(QStringLiteral("Файл карты слишком велик (больше 64 КБ)"));

    TokenCursor cursor(file);
    for (int y = 0; y < SnakeBoard::Rows; ++y) {
        for (int x = 0; x < SnakeBoard::Columns; ++x) {
            const QByteArray token = cursor.nextToken();
            qint32 value = 0;   // past the end of the file a cell reads as 0
            if (!token.isEmpty() && !parseInteger(token, value))
                throw MapLoadError(QStringLiteral("Invalid numeric input"));
            cursor.skipLine();
            const auto cell = static_cast<quint8>(static_cast<quint32>(value) & 0xFFu);
            board.setCell(x, y, cell);
            if (cell == SnakeBoard::Wall && wallFound)
                wallFound(x, y);
        }
    }
}
