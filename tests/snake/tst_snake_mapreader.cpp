// Reading map files: where each line lands, what is skipped, and how a bad file fails.
#include "MapReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes small map files, loads them with MapReader::read and compares board cells, the walls
// reported through the callback, and the text of a MapLoadError. The table tests start from
// sevens(), so a cell set to 0 can be told from one the reader did not reach, and their rows list
// only the cells that matter as Cell entries. init() gives each row a new folder, and write() puts
// its map.dat there. The last test loads the maps of the source tree instead.
struct Cell {
    int x, y, value;
};

// A board where every cell holds 7, so a cell the reader never reached stands out.
SnakeBoard sevens()
{
    SnakeBoard board;
    for (int x = 0; x < SnakeBoard::Columns; ++x)
        for (int y = 0; y < SnakeBoard::Rows; ++y)
            board.setCell(x, y, 7);
    return board;
}

QByteArray lines(int count, const QByteArray &line)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += line + '\n';
    return text;
}

} // namespace

// The macro specialises a Qt template, so it has to stand outside any namespace, and it comes
// before the QFETCH and addColumn calls that use the type.
Q_DECLARE_METATYPE(QList<Cell>)

class MapReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void readsCellsRowByRow_data();
    void readsCellsRowByRow();
    void cellsPastTheEndOfTheFileAreEmpty();
    void failuresStopTheLoadAndKeepWhatWasRead_data();
    void failuresStopTheLoadAndKeepWhatWasRead();
    void aFolderNamedLikeAMapIsRefused();
    void shippedMapsLoadAndLeaveTheStartFree();

private:
    QString write(const QByteArray &contents);

    std::unique_ptr<QTemporaryDir> dir_;
};

void MapReaderTest::init()
{
    // Assigning the new folder deletes the previous one with its files, so no map is left over
    // from an earlier row.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Returns the path so that the call can be passed straight to read(), or an empty path if the file
// cannot be opened. The file is closed on return, before the reader opens it.
QString MapReaderTest::write(const QByteArray &contents)
{
    const QString path = dir_->filePath("map.dat");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(contents);
    return path;
}

void MapReaderTest::readsCellsRowByRow_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QList<Cell>>("expected");
    QTest::addColumn<QList<QPoint>>("walls");

    // With 20 columns, value n goes to column (n - 1) % 20 of row (n - 1) / 20. For n = 21 that is
    // column 0, row 1.
    QTest::newRow("line 21 is column 0 of row 1")
        << lines(20, "0") + "1\n" << QList<Cell>{{0, 1, 1}, {0, 0, 0}, {1, 1, 0}}
        << QList<QPoint>{{0, 1}};
    QTest::newRow("line 2 is column 1 of row 0")
        << QByteArray("0\n1\n") << QList<Cell>{{1, 0, 1}, {0, 0, 0}, {0, 1, 0}}
        << QList<QPoint>{{1, 0}};
    QTest::newRow("line 400 is the bottom-right cell")
        << lines(399, "0") + "1\n" << QList<Cell>{{19, 19, 1}, {18, 19, 0}}
        << QList<QPoint>{{19, 19}};
    // 257 is 256 + 1, so the stored cell is 1, and the wall is reported from the stored value, not
    // from the number in the file.
    QTest::newRow("257 keeps its low eight bits: a wall")
        << QByteArray("257\n") << QList<Cell>{{0, 0, 1}} << QList<QPoint>{{0, 0}};
    // -1 is stored as 255, which is no wall. -255 is stored as 1, which is one.
    QTest::newRow("negative values keep their low eight bits")
        << QByteArray("-1\n-255\n") << QList<Cell>{{0, 0, 255}, {1, 0, 1}} << QList<QPoint>{{1, 0}};
    QTest::newRow("other values are stored as they are")
        << QByteArray("2\n9\n+3\n") << QList<Cell>{{0, 0, 2}, {1, 0, 9}, {2, 0, 3}} << QList<QPoint>{};
    // A blank line does not use up a cell: the four values 1, 5, 0 and 1 fill columns 0 to 3, and
    // column 4 is empty because the file has ended.
    QTest::newRow("blank lines and leading blanks are skipped")
        << QByteArray("\n\n   1\n\t\t5\n  \n\n0\n1\n")
        << QList<Cell>{{0, 0, 1}, {1, 0, 5}, {2, 0, 0}, {3, 0, 1}, {4, 0, 0}}
        << QList<QPoint>{{0, 0}, {3, 0}};
    QTest::newRow("words after the first token are ignored")
        << QByteArray("1 wall here\n4\tx y z\n3 1 1 1\n")
        << QList<Cell>{{0, 0, 1}, {1, 0, 4}, {2, 0, 3}, {3, 0, 0}} << QList<QPoint>{{0, 0}};
    QTest::newRow("Windows line ends")
        << QByteArray("1\r\n\r\n6\r\n1\r\n") << QList<Cell>{{0, 0, 1}, {1, 0, 6}, {2, 0, 1}, {3, 0, 0}}
        << QList<QPoint>{{0, 0}, {2, 0}};
    // 65535 padded bytes and the line break make 65536, the largest size accepted. The failure
    // table has the row one byte above it.
    QTest::newRow("a file of exactly 64 KiB is read")
        << QByteArray("1").leftJustified(64 * 1024 - 1, ' ') + '\n' << QList<Cell>{{0, 0, 1}, {1, 0, 0}}
        << QList<QPoint>{{0, 0}};
    // 20 x 20 cells are full after 400 values, so the bad text that follows is not parsed and
    // raises no error.
    QTest::newRow("nothing after the 400th value is read")
        << lines(400, "0") + "not a number\n" << QList<Cell>{{19, 19, 0}} << QList<QPoint>{};
}

void MapReaderTest::readsCellsRowByRow()
{
    QFETCH(QByteArray, contents);
    QFETCH(QList<Cell>, expected);
    QFETCH(QList<QPoint>, walls);

    SnakeBoard board = sevens();
    QList<QPoint> reported;
    MapReader::read(write(contents), board, [&](int x, int y) { reported.append(QPoint(x, y)); });

    for (const Cell &cell : expected)
        QCOMPARE(int(board.cell(cell.x, cell.y)), cell.value);
    // The order counts too: walls must be reported in file order.
    QCOMPARE(reported, walls);
}

void MapReaderTest::cellsPastTheEndOfTheFileAreEmpty()
{
    SnakeBoard board = sevens();
    MapReader::read(write("1\n1\n"), board);

    QCOMPARE(int(board.cell(0, 0)), 1);
    QCOMPARE(int(board.cell(1, 0)), 1);
    // Two values fill columns 0 and 1 of row 0, so the check starts at column 2 there and at
    // column 0 in later rows. The other 398 cells must change from 7 to 0.
    for (int y = 0; y < SnakeBoard::Rows; ++y)
        for (int x = (y == 0 ? 2 : 0); x < SnakeBoard::Columns; ++x)
            QCOMPARE(int(board.cell(x, y)), 0);
}

void MapReaderTest::failuresStopTheLoadAndKeepWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("contents");   // empty: no file at all
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QPoint>>("wallsBefore");
    QTest::addColumn<QList<Cell>>("expected");

    // The bad value would have gone to column 2. That cell and the next keep their 7: a failed
    // load does not empty the rest of the board, as a short file does.
    QTest::newRow("a word instead of a number")
        << QByteArray("1\n1\nabc\n1\n") << "Invalid numeric input" << QList<QPoint>{{0, 0}, {1, 0}}
        << QList<Cell>{{0, 0, 1}, {1, 0, 1}, {2, 0, 7}, {3, 0, 7}};
    QTest::newRow("digits run into letters")
        << QByteArray("0\n12abc\n") << "Invalid numeric input" << QList<QPoint>{}
        << QList<Cell>{{0, 0, 0}, {1, 0, 7}};
    QTest::newRow("a decimal fraction")
        << QByteArray("1.0\n") << "Invalid numeric input" << QList<QPoint>{} << QList<Cell>{{0, 0, 7}};
    QTest::newRow("a sign alone")
        << QByteArray("-\n") << "Invalid numeric input" << QList<QPoint>{} << QList<Cell>{{0, 0, 7}};
    // 4294967297 is 2^32 + 1, whose low eight bits would make a wall. The number must be refused
    // for its size before it is cut down.
    QTest::newRow("too large for an integer")
        << QByteArray("4294967297\n") << "Invalid numeric input" << QList<QPoint>{}
        << QList<Cell>{{0, 0, 7}};
    // 25 zeros fill row 0 and columns 0 to 4 of row 1. The blank lines take no cell, so the bad
    // value belongs to column 5 of row 1.
    QTest::newRow("a bad line after blank lines deep in the file")
        << lines(25, "0") + "\n\nx\n" << "Invalid numeric input" << QList<QPoint>{}
        << QList<Cell>{{4, 1, 0}, {5, 1, 7}};
    // The size is checked before any line is read: the valid 1 at the start leaves cell (0, 0) at
    // 7.
    QTest::newRow("one byte over 64 KiB: refused before the first line")
        << QByteArray("1\n").leftJustified(64 * 1024 + 1, ' ') << "Файл карты слишком велик (больше 64 КБ)"
        << QList<QPoint>{} << QList<Cell>{{0, 0, 7}, {1, 0, 7}};
    QTest::newRow("missing file") << QByteArray() << "File not found" << QList<QPoint>{}
                                  << QList<Cell>{{0, 0, 7}};
}

void MapReaderTest::failuresStopTheLoadAndKeepWhatWasRead()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    QFETCH(QList<QPoint>, wallsBefore);
    QFETCH(QList<Cell>, expected);

    // Empty contents stand for a missing file, so this table cannot describe a file that exists
    // but is empty.
    const QString path = contents.isEmpty() ? dir_->filePath("gone.dat") : write(contents);
    SnakeBoard board = sevens();
    QList<QPoint> reported;
    // Stays empty if nothing is thrown, and then the comparison with the message fails.
    QString caught;
    try {
        MapReader::read(path, board, [&](int x, int y) { reported.append(QPoint(x, y)); });
    } catch (const MapLoadError &error) {
        caught = error.message();
    }

    QCOMPARE(caught, message);
    QCOMPARE(reported, wallsBefore);
    for (const Cell &cell : expected)
        QCOMPARE(int(board.cell(cell.x, cell.y)), cell.value);
}

void MapReaderTest::aFolderNamedLikeAMapIsRefused()
{
    QVERIFY(QDir(dir_->path()).mkdir("x.dat"));
    SnakeBoard board;
    QString caught;
    try {
        MapReader::read(dir_->filePath("x.dat"), board);
    } catch (const MapLoadError &error) {
        caught = error.message();
    }
    // A folder gets a different message from a missing file, which reports "File not found".
    QCOMPARE(caught, QString("File access denied"));
}

void MapReaderTest::shippedMapsLoadAndLeaveTheStartFree()
{
    const QDir maps(QStringLiteral(VRENDIK_SOURCE_MAPS));
    const QStringList names = maps.entryList({"*.dat"}, QDir::Files);
    // Without a minimum count, a wrong or empty folder would pass, because the loop below would
    // check nothing.
    QVERIFY2(names.size() >= 6, qPrintable(names.join(", ")));
    for (const QString &name : names) {
        SnakeBoard board;
        try {
            MapReader::read(maps.filePath(name), board);
        } catch (const MapLoadError &error) {
            // Catching the error here lets the failure name the map that caused it.
            QFAIL(qPrintable(name + ": " + error.message()));
        }
        // The new snake covers columns 10 to 12 of row 10 and first steps into column 9.
        for (int x = 9; x <= 12; ++x)
            QVERIFY2(board.cell(x, 10) != SnakeBoard::Wall, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(MapReaderTest)
#include "tst_snake_mapreader.moc"
