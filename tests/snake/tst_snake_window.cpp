// The game window played through its menu, keys and timer ticks, on map files written
// to a temporary folder. Ticks are run by calling the timer's handler, so every test
// decides exactly when the snake moves.
#include "ModalAnswerer.h"
#include "PanelStatusBar.h"
#include "Unit1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// One entry of a map file: column, row and the number written there. The value is an int so that a
// test can write numbers that do not fit a byte, such as 257.
struct Cell {
    int x, y, value;
};

const QString Lost = QStringLiteral("Вы проиграли.");

// Segment positions in pixels, head first, so one comparison checks place, order and length of the
// snake together.
QList<QPoint> positions(const TForm1 &form)
{
    QList<QPoint> result;
    for (const TSegment *segment : form.Segments)
        result.append(segment->pos());
    return result;
}

// Returns columns and rows, not pixels, scanned row by row. It covers column and row 19 as well,
// so food in a forbidden place would be found too.
QList<QPoint> foodCells(const SnakeBoard &board)
{
    QList<QPoint> result;
    for (int y = 0; y < SnakeBoard::Rows; ++y)
        for (int x = 0; x < SnakeBoard::Columns; ++x)
            if (board.cell(x, y) == SnakeBoard::Food)
                result.append(QPoint(x, y));
    return result;
}

// Puts the only food of the board on the cell the head enters next while moving left.
void putFoodAheadOfHead(TForm1 &form)
{
    // Clearing first leaves exactly one piece of food, wherever the random one had landed.
    form.Board.clearFood();
    const QPoint head = form.Segments.first()->pos();
    // A head at (150, 150) gives column 150 / 15 - 1 = 9 and row 10. The head must be at least one
    // cell away from the left edge, or the column would be -1.
    form.Board.setCell(head.x() / 15 - 1, head.y() / 15, SnakeBoard::Food);
}

// Counts the TSegment children of the form with Tag 1 rather than the Segments list, so controls
// left over from an earlier game would show up.
int segmentControls(const TForm1 &form)
{
    int count = 0;
    for (const TSegment *segment : form.findChildren<TSegment *>())
        count += segment->Tag == 1 ? 1 : 0;
    return count;
}

// Sends only the release of the key, with no press before it. The names are the ones used in the
// step lists of the tests.
void releaseKey(TForm1 &form, const QString &name)
{
    static const QHash<QString, Qt::Key> keys = {
        {"Left", Qt::Key_Left}, {"Up", Qt::Key_Up}, {"Right", Qt::Key_Right},
        {"Down", Qt::Key_Down}, {"Space", Qt::Key_Space}};
    QTest::keyRelease(&form, keys.value(name));
}

} // namespace

Q_DECLARE_METATYPE(QList<Cell>)

class SnakeWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsOnlyTheMapFilesOfItsMapsFolder();
    void withoutMapsARandomMapOrALostGameLeavesTheGameStopped();
    void choosingAMapStartsAGameFromTheListedFolder();
    void firstTickMovesEverySegmentOneCellLeft();
    void arrowKeysTurnTheHeadAtTheNextTick_data();
    void arrowKeysTurnTheHeadAtTheNextTick();
    void headMayEnterTheCellTheTailLeaves_data();
    void headMayEnterTheCellTheTailLeaves();
    void whatLiesAheadDecidesTheFirstTick_data();
    void whatLiesAheadDecidesTheFirstTick();
    void leavingTheBoardLosesTheGame();
    void eatingGrowsTheSnakeAndSpeedsItUp_data();
    void eatingGrowsTheSnakeAndSpeedsItUp();
    void speedStopsAtTenMilliseconds();
    void eatingRunsNoOtherTickInBetween();
    void aMapThatCannotBeReadStopsTheGame_data();
    void aMapThatCannotBeReadStopsTheGame();
    void choosingAnotherMapReplacesTheRunningGame();
    void segmentsLetTheBoardShowThroughTheirWhitePixels();
    void aboutBoxNamesAuthorAndVersion();
    void bitmapsAre15By15TwentyFourBitUncompressed_data();
    void bitmapsAre15By15TwentyFourBitUncompressed();

private:
    QString writeMap(const QString &name, const QList<Cell> &cells = {});
    TForm1 &makeForm();
    bool chooseMap(const QString &name);

    // Owns the folder on disk, which is deleted together with this object.
    std::unique_ptr<QTemporaryDir> dir_;
    QString mapsFolder_;
    // The form of the current test; makeForm hands out references to it that stay valid until
    // cleanup.
    std::unique_ptr<TForm1> form_;
};

// Runs before each test function and again before each data row, so every row starts with an empty
// maps folder.
void SnakeWindowTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Spaces and Cyrillic in the path: maps must load from wherever they are listed.
    mapsFolder_ = dir_->filePath(QStringLiteral("Змейка и карты/Maps"));
    QVERIFY(QDir().mkpath(mapsFolder_));
}

// The form goes first, while its maps folder still exists. The default locale is put back because
// the test of the speed caption changes it, and other tests expect a decimal point.
void SnakeWindowTest::cleanup()
{
    form_.reset();
    dir_.reset();
    QLocale::setDefault(QLocale::c());
}

// Writes 400 numbers, one per line, row after row. Cell {9, 10, 1} ends up after 10 * 20 + 9 = 209
// other numbers. Cells not named are 0, so a call without cells writes an open board.
QString SnakeWindowTest::writeMap(const QString &name, const QList<Cell> &cells)
{
    int values[20][20] = {};
    for (const Cell &cell : cells)
        values[cell.y][cell.x] = cell.value;
    QByteArray text;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            text += QByteArray::number(values[y][x]) + '\n';
    const QString path = QDir(mapsFolder_).filePath(name);
    // The file is closed when this object goes out of scope, so the text is on disk by the time
    // the caller has the path.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

// Tests write the maps they choose before calling this, so that the form can list them. A second
// call in the same test would destroy the first form.
TForm1 &SnakeWindowTest::makeForm()
{
    form_ = std::make_unique<TForm1>(mapsFolder_);
    form_->show();
    // A window that is not exposed in time gives only a warning; the test still runs.
    if (!QTest::qWaitForWindowExposed(form_.get()))
        qWarning("window not exposed");
    return *form_;
}

// Clicks the map's item in "Загрузить карту"; the game then runs with its timer on.
bool SnakeWindowTest::chooseMap(const QString &name)
{
    // iconText is the caption without its mnemonic marks, so it can be compared with the plain
    // file name, even one with an ampersand in it.
    for (QAction *item : form_->N3->actions()) {
        if (item->iconText() == name) {
            item->trigger();
            return true;
        }
    }
    // Callers wrap the call in QVERIFY, so a map missing from the menu ends the test there.
    return false;
}

void SnakeWindowTest::listsOnlyTheMapFilesOfItsMapsFolder()
{
    writeMap("b.dat");
    writeMap("a.dat");
    // A leading dot does not keep a map out of the list, even on systems where it hides the file.
    writeMap(".hidden.dat");
    // An ampersand in a menu caption normally marks a shortcut letter; the name must still come
    // through whole.
    writeMap("R&D.dat");
    writeMap("notes.txt");
    // The suffix has to stand at the end of the name; the folder x.dat below shows that a matching
    // name alone is not enough.
    writeMap("a.dat.bak");
    QVERIFY(QDir(mapsFolder_).mkdir("x.dat"));

    TForm1 &form = makeForm();

    QStringList listed = form.MapFiles;
    // Only a copy is sorted, by character code with capitals before small letters. The menu is
    // compared with the unsorted list further down, as its order must match that one.
    listed.sort();
    QCOMPARE(listed, (QStringList{".hidden.dat", "R&D.dat", "a.dat", "b.dat"}));
    // One item per entry, in the same order, captioned with the whole file name.
    QStringList captions;
    for (const QAction *item : form.N3->actions())
        captions.append(item->iconText());
    QCOMPARE(captions, form.MapFiles);
}

void SnakeWindowTest::withoutMapsARandomMapOrALostGameLeavesTheGameStopped()
{
    // A map outside the (empty) maps folder, with a wall right ahead of the head.
    const QString elsewhere = dir_->filePath("elsewhere.dat");
    // writeMap puts the file into the maps folder, and the rename takes it out again before the
    // form is made, so the form finds no maps.
    QFile::rename(writeMap("wall.dat", {{9, 10, 1}}), elsewhere);
    TForm1 &form = makeForm();
    QVERIFY(form.MapFiles.isEmpty());
    QVERIFY(form.N3->actions().isEmpty());

    // Created before the first action that could open a message box, so that the texts of such
    // boxes are collected.
    ModalAnswerer answerer;
    form.N8->trigger();
    QVERIFY(form.Segments.isEmpty());
    QVERIFY(!form.Timer1->isActive());

    form.NewGame(elsewhere);
    QVERIFY(form.Timer1->isActive());
    // The head goes from column 10 to column 9 in row 10, straight into the wall.
    form.Timer1Timer();
    QCOMPARE(answerer.texts(), QStringList{Lost});
    // After a loss the game normally goes on with a listed map; with an empty list there is none
    // to start, so the timer stays off.
    QVERIFY(!form.Timer1->isActive());
}

void SnakeWindowTest::choosingAMapStartsAGameFromTheListedFolder()
{
    // 2 in a map file is no food; 5 is drawn as empty and never gets food.
    // Rows 0 to 7 hold 5 apart from two walls and two 2s.
    QList<Cell> cells = {{0, 0, 1}, {19, 0, 1}, {4, 4, 2}, {5, 5, 2}};
    // Fills the other 156 of the 160 cells in rows 0 to 7 with 5, skipping the four already
    // listed, so that food can land up there only on one of the 2s.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 8; ++y)
            if (!(y == 0 && (x == 0 || x == 19)) && !(x == 4 && y == 4) && !(x == 5 && y == 5))
                cells.append({x, y, 5});
    writeMap("start.dat", cells);
    TForm1 &form = makeForm();
    ModalAnswerer answerer;

    QVERIFY(chooseMap("start.dat"));

    QVERIFY(answerer.texts().isEmpty());
    // The head stands at column 10, row 10, and the body trails to its right, since all segments
    // start out moving left.
    QCOMPARE(positions(form), (QList<QPoint>{{150, 150}, {165, 150}, {180, 150}}));
    for (const TSegment *segment : form.Segments)
        QCOMPARE(int(segment->Direction), 1);
    QCOMPARE(form.StatusBar1->panelText(0), QString("Длина: 3"));
    QCOMPARE(form.StatusBar1->panelText(1), QString("Скорость: 0.1"));
    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.Timer1->interval(), 500);
    QCOMPARE(int(form.Board.cell(0, 0)), 1);
    QCOMPARE(int(form.Board.cell(19, 0)), 1);

    const QList<QPoint> food = foodCells(form.Board);
    QCOMPARE(food.size(), 1);
    // Taking the first element is sound only after the size check above, which leaves the test if
    // there is no food.
    const QPoint at = food.first();
    const bool onATwo = at == QPoint(4, 4) || at == QPoint(5, 5);
    // Apart from the two cells that held a 2, the open area is columns 0 to 18 of rows 8 to 18.
    QVERIFY2(onATwo || (at.x() < 19 && at.y() >= 8 && at.y() < 19),
             qPrintable(QString("food at %1, %2").arg(at.x()).arg(at.y())));
    // A 2 from the file is loaded as 0, so each of these cells is either empty or the one that
    // received the new food.
    for (const QPoint &twoInFile : {QPoint(4, 4), QPoint(5, 5)})
        QVERIFY(twoInFile == at || form.Board.cell(twoInFile.x(), twoInFile.y()) == 0);
    QCOMPARE(int(form.Board.cell(6, 6)), 5);
}

void SnakeWindowTest::firstTickMovesEverySegmentOneCellLeft()
{
    writeMap("open.dat");
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("open.dat"));
    // Random food could lie right ahead of the head and make the snake grow, which would spoil the
    // expected positions.
    form.Board.clearFood();

    form.Timer1Timer();

    // Each segment takes the place of the one before it: the head moves from 150 to 135, and the
    // cell at 180 is left behind.
    QCOMPARE(positions(form), (QList<QPoint>{{135, 150}, {150, 150}, {165, 150}}));
    QCOMPARE(int(form.CurrentDirection), 1);
}

void SnakeWindowTest::arrowKeysTurnTheHeadAtTheNextTick_data()
{
    QTest::addColumn<QStringList>("steps");     // keys released and ticks, in order
    QTest::addColumn<QList<QPoint>>("expected");
    QTest::addColumn<int>("headDirection");

    // The turn replaces the step to the left instead of following it: (-15, 0) plus the shift (15,
    // -15) is (0, -15), so the head goes from (150, 150) to (150, 135).
    QTest::newRow("up turns in the same tick")
        << QStringList{"Up", "tick"} << QList<QPoint>{{150, 135}, {150, 150}, {165, 150}} << 2;
    QTest::newRow("up goes on upward")
        << QStringList{"Up", "tick", "tick"} << QList<QPoint>{{150, 120}, {150, 135}, {150, 150}} << 2;
    QTest::newRow("right while moving left changes nothing")
        << QStringList{"Right", "tick"} << QList<QPoint>{{135, 150}, {150, 150}, {165, 150}} << 1;
    // The refused key costs no step: the first tick goes left to (135, 150), the second goes up to
    // (135, 135).
    QTest::newRow("right ignored, then up turns at the next tick")
        << QStringList{"Right", "tick", "Up", "tick"}
        << QList<QPoint>{{135, 135}, {135, 150}, {150, 150}} << 2;
    QTest::newRow("a refused reversal stays refused on later ticks")
        << QStringList{"Right", "tick", "tick"}
        << QList<QPoint>{{120, 150}, {135, 150}, {150, 150}} << 1;
    // Only the last arrow released before a tick is judged, and against the direction the head is
    // moving in. The earlier Up is lost, so the snake goes on to the left.
    QTest::newRow("up then right in one tick: the last key, a reversal, counts")
        << QStringList{"Up", "Right", "tick"} << QList<QPoint>{{135, 150}, {150, 150}, {165, 150}} << 1;
    QTest::newRow("right then up in one tick: up counts")
        << QStringList{"Right", "Up", "tick"} << QList<QPoint>{{150, 135}, {150, 150}, {165, 150}} << 2;
    // Down takes the head to (150, 165). Right is now a turn and no longer a reversal, and leads
    // to (165, 165).
    QTest::newRow("down, then right goes round the corner")
        << QStringList{"Down", "tick", "Right", "tick"}
        << QList<QPoint>{{165, 165}, {150, 165}, {150, 150}} << 3;
    // Space does not replace the Up released before it, so the turn still happens.
    QTest::newRow("other keys change nothing")
        << QStringList{"Up", "Space", "tick"} << QList<QPoint>{{150, 135}, {150, 150}, {165, 150}} << 2;
}

void SnakeWindowTest::arrowKeysTurnTheHeadAtTheNextTick()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<QPoint>, expected);
    QFETCH(int, headDirection);

    writeMap("open.dat");
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("open.dat"));
    // With the timer stopped, the snake moves only on the ticks listed in the steps.
    form.Timer1->stop();
    for (const QString &step : steps) {
        // Food is removed before each step, so no tick can lengthen the snake.
        form.Board.clearFood();
        if (step == "tick")
            form.Timer1Timer();
        else
            releaseKey(form, step);
    }

    QCOMPARE(positions(form), expected);
    QCOMPARE(int(form.Segments.first()->Direction), headDirection);
}

void SnakeWindowTest::headMayEnterTheCellTheTailLeaves_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("lost");

    // Up, right, down: the head comes back to the row it left, into the cell
    // (165, 150) that the fourth segment leaves in that very tick.
    QTest::newRow("four segments: the tail moves away in time") << 4 << false;
    QTest::newRow("five segments: the body is still there") << 5 << true;
}

// With four segments, after Up and Right the body lies at (165, 135), (150, 135), (150, 150) and
// (165, 150). On Down the last one moves to (150, 150) as the head enters its cell. A fifth
// segment would move from (180, 150) into that same cell and be hit.
void SnakeWindowTest::headMayEnterTheCellTheTailLeaves()
{
    QFETCH(int, length);
    QFETCH(bool, lost);

    writeMap("open.dat");
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("open.dat"));
    form.Timer1->stop();
    // A game starts with three segments, so this adds one or two.
    form.AddSegments(length - 3);
    ModalAnswerer answerer;

    for (const char *key : {"Up", "Right", "Down"}) {
        form.Board.clearFood();
        releaseKey(form, key);
        form.Timer1Timer();
    }

    QCOMPARE(answerer.texts(), lost ? QStringList{Lost} : QStringList{});
    // After a loss the next game has already replaced the snake, so the positions are compared
    // only for the row that survives.
    if (!lost) {
        QCOMPARE(form.Segments.first()->pos(), QPoint(165, 150));
        QCOMPARE(form.Segments.size(), 4);
    }
}

void SnakeWindowTest::whatLiesAheadDecidesTheFirstTick_data()
{
    QTest::addColumn<int>("value");   // in the map file, at column 9, row 10
    QTest::addColumn<bool>("lost");

    QTest::newRow("wall") << 1 << true;
    // A cell holds one byte, and 257 - 256 = 1 is the value of a wall.
    QTest::newRow("257 is a wall") << 257 << true;
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("other value passes") << 5 << false;
    QTest::newRow("2 in the file is no food") << 2 << false;
}

void SnakeWindowTest::whatLiesAheadDecidesTheFirstTick()
{
    QFETCH(int, value);
    QFETCH(bool, lost);

    writeMap("ahead.dat", {{9, 10, value}});
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("ahead.dat"));
    // Food there would be eaten on the tick and give a fourth segment, failing the length check of
    // the rows that go on.
    if (form.Board.cell(9, 10) == SnakeBoard::Food)   // the random food may land there
        form.Board.setCell(9, 10, SnakeBoard::Empty);
    ModalAnswerer answerer;

    form.Timer1Timer();

    if (lost) {
        // The list must hold this one text, so the loss is reported once and the new game starts
        // without another message.
        QCOMPARE(answerer.texts(), QStringList{Lost});
        // The next game, on the only map there is, is running from its start.
        QCOMPARE(positions(form), (QList<QPoint>{{150, 150}, {165, 150}, {180, 150}}));
        // The controls of the lost game must be gone; if they were still children of the form, the
        // count would be 6.
        QCOMPARE(segmentControls(form), 3);
        QCOMPARE(form.StatusBar1->panelText(1), QString("Скорость: 0.1"));
        QVERIFY(form.Timer1->isActive());
    } else {
        QCOMPARE(answerer.texts(), QStringList{});
        QCOMPARE(form.Segments.first()->pos(), QPoint(135, 150));
        QCOMPARE(form.Segments.size(), 3);
    }
}

void SnakeWindowTest::leavingTheBoardLosesTheGame()
{
    writeMap("open.dat");
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("open.dat"));
    form.Timer1->stop();
    ModalAnswerer answerer;

    // Ten steps of 15 pixels take the head from x = 150 to x = 0, which is still on the board; the
    // eleventh, to -15, loses.
    for (int tick = 0; tick < 10; ++tick) {
        form.Board.clearFood();
        form.Timer1Timer();
    }
    QCOMPARE(form.Segments.first()->pos(), QPoint(0, 150));
    QVERIFY(answerer.texts().isEmpty());

    form.Board.clearFood();
    form.Timer1Timer();
    QCOMPARE(answerer.texts(), QStringList{Lost});
    // The head is back at its starting place because the next game, on the only map listed, has
    // begun.
    QCOMPARE(form.Segments.first()->pos(), QPoint(150, 150));
}

void SnakeWindowTest::eatingGrowsTheSnakeAndSpeedsItUp_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("speed");

    QTest::newRow("comma as decimal separator") << QLocale(QLocale::Russian, QLocale::Russia)
                                                << "Скорость: 0,2";
    QTest::newRow("point as decimal separator") << QLocale::c() << "Скорость: 0.2";
}

void SnakeWindowTest::eatingGrowsTheSnakeAndSpeedsItUp()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, speed);
    // Set before the form is made, so that the captions it writes use this locale. cleanup puts
    // the default back.
    QLocale::setDefault(locale);

    writeMap("open.dat", {{0, 0, 1}});
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("open.dat"));
    putFoodAheadOfHead(form);

    form.Timer1Timer();

    // The three old segments move left first. The tail is then at (165, 150) heading left, so the
    // new segment goes one cell behind it, to (180, 150).
    QCOMPARE(positions(form), (QList<QPoint>{{135, 150}, {150, 150}, {165, 150}, {180, 150}}));
    QCOMPARE(int(form.Segments.last()->Direction), 1);
    QCOMPARE(segmentControls(form), 4);
    QCOMPARE(form.StatusBar1->panelText(0), QString("Длина: 4"));
    QCOMPARE(form.Timer1->interval(), 490);
    QCOMPARE(form.StatusBar1->panelText(1), speed);
    // The eaten food is gone and exactly one new piece lies on an empty cell.
    const QList<QPoint> food = foodCells(form.Board);
    QCOMPARE(food.size(), 1);
    // The wall at (0, 0) is the only cell of this map that is not empty, so this is the one place
    // to rule out.
    QVERIFY(food.first() != QPoint(0, 0));
}

void SnakeWindowTest::speedStopsAtTenMilliseconds()
{
    writeMap("open.dat");
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("open.dat"));
    form.Timer1->stop();
    // 500 - 48 * 10 = 20. Setting the interval does not start a stopped timer.
    form.Timer1->setInterval(20);   // as after 48 foods

    // The first food takes 20 down to 10; the next two must leave it there.
    const QList<int> expected = {10, 10, 10};
    for (int interval : expected) {
        // Also removes the random food placed by the previous tick. The head moves from column 10
        // to column 7 over the three rounds, so the cell ahead is always on the board.
        putFoodAheadOfHead(form);
        form.Timer1Timer();
        QCOMPARE(form.Timer1->interval(), interval);
        QCOMPARE(form.StatusBar1->panelText(1), QString("Скорость: 9.8"));
    }
    QCOMPARE(form.Segments.size(), 6);
}

void SnakeWindowTest::eatingRunsNoOtherTickInBetween()
{
    writeMap("open.dat");
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("open.dat"));
    // A tick falls due while the food is being replaced; it must wait for its turn.
    form.Timer1->start(10);
    QThread::msleep(40);
    putFoodAheadOfHead(form);

    form.Timer1Timer();
    // Stopped before control returns to the event loop, so the overdue tick does not run after the
    // test's own one.
    form.Timer1->stop();

    // One cell from the start means exactly one tick; a nested one would have taken the head to x
    // = 120.
    QCOMPARE(form.Segments.first()->pos(), QPoint(135, 150));
    QCOMPARE(form.Segments.size(), 4);
    QCOMPARE(foodCells(form.Board).size(), 1);
}

void SnakeWindowTest::aMapThatCannotBeReadStopsTheGame_data()
{
    QTest::addColumn<QByteArray>("contents");   // empty: the listed file has gone
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<QPoint>>("wallsDrawn");

    // The empty contents tell the test to delete the file instead of writing to it.
    QTest::newRow("file gone after listing") << QByteArray() << "File not found." << QList<QPoint>{};
    // The numbers 1, 0, 1 fill columns 0 to 2 of the first row, which gives walls at columns 0 and
    // 2. Reading stops at the word, so the last 1 draws nothing.
    QTest::newRow("a word instead of a number")
        << QByteArray("1\n0\n1\nwall\n1\n") << "Invalid numeric input." << QList<QPoint>{{0, 0}, {2, 0}};
    // Padding with spaces makes 65537 bytes, one over the limit. The text begins with a 1, so the
    // missing wall shows that the size is checked before anything is drawn.
    QTest::newRow("a file over 64 KiB: no wall drawn")
        << QByteArray("1\n").leftJustified(64 * 1024 + 1, ' ')
        << "Файл карты слишком велик (больше 64 КБ)." << QList<QPoint>{};
}

void SnakeWindowTest::aMapThatCannotBeReadStopsTheGame()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    QFETCH(QList<QPoint>, wallsDrawn);

    writeMap("good.dat");
    // Written as a valid map first so that the form lists it; the contents are spoiled only after
    // the form is made.
    const QString bad = writeMap("bad.dat");
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("good.dat"));   // a game is running when the bad map is chosen
    if (contents.isEmpty()) {
        QVERIFY(QFile::remove(bad));
    } else {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    ModalAnswerer answerer;

    QVERIFY(chooseMap("bad.dat"));

    QCOMPARE(answerer.texts(), QStringList{message});
    // The single text was compared just before, so there is a first box to look at.
    QCOMPARE(answerer.boxes().first().icon, QMessageBox::Critical);
    // The game that was running does not go on after the failure: its timer is off and its snake
    // is gone.
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(form.Segments.isEmpty());
    QCOMPARE(segmentControls(form), 0);
    // The area was cleared: the old food is gone, only walls read before the failure show.
    const QImage area = form.Area->picture();
    // Cells are sampled at their centre, pixel (7, 7) of 15 by 15, which for cell (2, 0) is pixel
    // (37, 7) of the area.
    const QRgb wallColour = form.Wall->picture().pixel(7, 7);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QRgb pixel = area.pixel(x * 15 + 7, y * 15 + 7);
            if (wallsDrawn.contains(QPoint(x, y)))
                QCOMPARE(pixel, wallColour);
            else
                QCOMPARE(pixel, qRgb(255, 255, 255));
        }
}

void SnakeWindowTest::choosingAnotherMapReplacesTheRunningGame()
{
    writeMap("one.dat");
    writeMap("two.dat", {{3, 3, 1}});
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("one.dat"));
    form.Timer1->stop();
    // Eating once makes the first game differ from a new one in length, interval and captions, so
    // anything carried over would be noticed.
    putFoodAheadOfHead(form);
    form.Timer1Timer();
    QCOMPARE(segmentControls(form), 4);

    QVERIFY(chooseMap("two.dat"));

    QCOMPARE(segmentControls(form), 3);
    QCOMPARE(positions(form), (QList<QPoint>{{150, 150}, {165, 150}, {180, 150}}));
    QCOMPARE(form.Timer1->interval(), 500);
    QCOMPARE(form.StatusBar1->panelText(0), QString("Длина: 3"));
    QCOMPARE(form.StatusBar1->panelText(1), QString("Скорость: 0.1"));
    QCOMPARE(int(form.Board.cell(3, 3)), 1);
    // The food of the first game must be gone as well, or there could be two pieces.
    QCOMPARE(foodCells(form.Board).size(), 1);
}

void SnakeWindowTest::segmentsLetTheBoardShowThroughTheirWhitePixels()
{
    // A wall under the second segment's cell shows through the corners of its ball.
    writeMap("walls.dat", {{11, 10, 1}, {0, 0, 1}});
    TForm1 &form = makeForm();
    QVERIFY(chooseMap("walls.dat"));
    form.Timer1->stop();

    // Grabbing the parent widget paints its children too, so the picture shows the segments on top
    // of the board.
    const QImage shot = form.Client->grab().toImage();
    const QRgb wall = form.Wall->picture().pixel(7, 7);
    // All expected colours but white come from the loaded pictures themselves, so the test does
    // not fix the colours of the artwork.
    const QRgb ballCentre = form.Segments.first()->picture().pixel(7, 7);
    QCOMPARE(shot.pixel(7, 7), wall);                        // a wall on the board
    QCOMPARE(shot.pixel(150 + 7, 150 + 7), ballCentre);      // the head's ball
    QCOMPARE(shot.pixel(150, 150 + 14), qRgb(255, 255, 255)); // its corner: white board
    QCOMPARE(shot.pixel(165 + 7, 150 + 7), ballCentre);      // the ball over the wall
    QCOMPARE(shot.pixel(165 + 7, 150 + 14), form.Wall->picture().pixel(7, 14)); // wall below the ball
    QCOMPARE(form.Segments.first()->size(), QSize(15, 15));
}

void SnakeWindowTest::aboutBoxNamesAuthorAndVersion()
{
    TForm1 &form = makeForm();
    ModalAnswerer answerer;

    form.N7->trigger();

    QCOMPARE(answerer.texts().size(), 1);
    const QStringList lines = answerer.texts().first().split('\n');
    QCOMPARE(lines.size(), 2);
    // The prefix, with its two spaces at the end, is 18 characters long, so a longer line means
    // that a name follows it.
    QVERIFY(lines[0].startsWith("Автор программы:  ") && lines[0].size() > 18);
    QCOMPARE(lines[1], QString("Версия программы: 1.0"));
}

void SnakeWindowTest::bitmapsAre15By15TwentyFourBitUncompressed_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("food") << "PLUS";
    QTest::newRow("segment") << "SEGMENT";
    QTest::newRow("wall") << "WALL";
}

void SnakeWindowTest::bitmapsAre15By15TwentyFourBitUncompressed()
{
    QFETCH(QString, name);
    QFile file(":/bitmaps/" + name + ".bmp");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP. The check comes
    // before the reads below, the last of which ends at offset 33.
    QVERIFY(bmp.size() >= 54);
    // BMP numbers are stored with the lowest byte first, so bytes 15, 0 read as 15. The shift
    // binds tighter than the bitwise or, and quint8 keeps bytes above 127 from turning negative.
    const auto le16 = [&](int at) { return quint8(bmp[at]) | quint8(bmp[at + 1]) << 8; };
    const auto le32 = [&](int at) { return le16(at) | le16(at + 2) << 16; };
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(le32(18), 15);   // width
    QCOMPARE(le32(22), 15);   // height
    QCOMPARE(le16(28), 24);   // bits per pixel
    QCOMPARE(le32(30), 0);    // no compression
    // Segments take their transparent colour from the bottom-left pixel: white.
    if (name == "SEGMENT")
        QCOMPARE(QImage::fromData(bmp).pixel(0, 14), qRgb(255, 255, 255));
}

// Unlike the rules test, this one shows widgets and needs the full application object that
// QTEST_MAIN creates.
QTEST_MAIN(SnakeWindowTest)
#include "tst_snake_window.moc"
