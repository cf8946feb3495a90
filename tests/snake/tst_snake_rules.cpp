// Movement, turning, collision, speed and food placement, without any window.
#include "SnakeBoard.h"
#include "SnakeRules.h"

#include <QTest>

// Qt Test runs the private slots in order, and a slot with a twin ending in _data runs once per
// row of that twin's table. Boards and random generators are built inside the tests, so no test
// depends on what another left behind.
class SnakeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void turnsFollowTheTableAndNeverReverse_data();
    void turnsFollowTheTableAndNeverReverse();
    void grownSegmentGoesOneCellBehindTheTail_data();
    void grownSegmentGoesOneCellBehindTheTail();
    void collisionReportsWhatTheHeadRanInto_data();
    void collisionReportsWhatTheHeadRanInto();
    void eachFoodShortensTheIntervalDownToTenMilliseconds_data();
    void eachFoodShortensTheIntervalDownToTenMilliseconds();
    void foodLandsOnlyOnEmptyCellsOutsideTheLastColumnAndRow_data();
    void foodLandsOnlyOnEmptyCellsOutsideTheLastColumnAndRow();
    void foodIsNeverDrawnIntoColumnOrRow19();
    void clearingFoodEmptiesOnlyFoodCells();
};

// Keys 37, 38, 39 and 40 are left, up, right and down; directions 1, 2, 3 and 4 follow the same
// order.
void SnakeRulesTest::turnsFollowTheTableAndNeverReverse_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("headDirection");
    QTest::addColumn<bool>("turns");
    QTest::addColumn<QPoint>("shift");
    QTest::addColumn<int>("newDirection");

    // The shift also undoes the step in the old direction. Moving up gives (0, -15), and adding
    // (-15, 15) leaves (-15, 0), one cell to the left of the start.
    QTest::newRow("left while up") << 37 << 2 << true << QPoint(-15, 15) << 1;
    QTest::newRow("left while down") << 37 << 4 << true << QPoint(-15, -15) << 1;
    QTest::newRow("right while up") << 39 << 2 << true << QPoint(15, 15) << 3;
    QTest::newRow("right while down") << 39 << 4 << true << QPoint(15, -15) << 3;
    QTest::newRow("down while left") << 40 << 1 << true << QPoint(15, 15) << 4;
    QTest::newRow("down while right") << 40 << 3 << true << QPoint(-15, 15) << 4;
    QTest::newRow("up while left") << 38 << 1 << true << QPoint(15, -15) << 2;
    QTest::newRow("up while right") << 38 << 3 << true << QPoint(-15, -15) << 2;

    // In the rows without a turn the point and the last 0 only fill the columns; the test does not
    // fetch them.
    QTest::newRow("right while left: reversal") << 39 << 1 << false << QPoint() << 0;
    QTest::newRow("left while right: reversal") << 37 << 3 << false << QPoint() << 0;
    QTest::newRow("down while up: reversal") << 40 << 2 << false << QPoint() << 0;
    QTest::newRow("up while down: reversal") << 38 << 4 << false << QPoint() << 0;
    QTest::newRow("left while left") << 37 << 1 << false << QPoint() << 0;
    QTest::newRow("up while up") << 38 << 2 << false << QPoint() << 0;
    QTest::newRow("not an arrow key") << 65 << 1 << false << QPoint() << 0;
}

void SnakeRulesTest::turnsFollowTheTableAndNeverReverse()
{
    QFETCH(int, key);
    QFETCH(int, headDirection);
    QFETCH(bool, turns);

    const auto turn = SnakeRules::turnFor(quint16(key), quint8(headDirection));
    // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced below only when
    // it holds a turn.
    QCOMPARE(turn.has_value(), turns);
    if (turns) {
        QFETCH(QPoint, shift);
        QFETCH(int, newDirection);
        QCOMPARE(turn->shift, shift);
        QCOMPARE(int(turn->direction), newDirection);
    }
}

void SnakeRulesTest::grownSegmentGoesOneCellBehindTheTail_data()
{
    QTest::addColumn<int>("tailDirection");
    QTest::addColumn<QPoint>("expected");

    // The tail sits at (90, 60) in every row.
    QTest::newRow("tail moving left") << 1 << QPoint(105, 60);
    // Up means y falling, so the cell behind the tail is at 60 + 15 = 75. The new segment lands
    // one step against the tail's direction.
    QTest::newRow("tail moving up") << 2 << QPoint(90, 75);
    QTest::newRow("tail moving right") << 3 << QPoint(75, 60);
    QTest::newRow("tail moving down") << 4 << QPoint(90, 45);
}

void SnakeRulesTest::grownSegmentGoesOneCellBehindTheTail()
{
    QFETCH(int, tailDirection);
    QFETCH(QPoint, expected);
    QCOMPARE(SnakeRules::behind(QPoint(90, 60), quint8(tailDirection)), expected);
}

void SnakeRulesTest::collisionReportsWhatTheHeadRanInto_data()
{
    // Heads are given in pixels and board cells in columns and rows, 15 pixels apart: QPoint(30,
    // 45) is cell (2, 3).
    QTest::addColumn<QPoint>("head");
    QTest::addColumn<int>("expected");

    // Board: wall at (2, 3), food at (4, 5), value 7 at (6, 7), the other segment at (135, 150).
    QTest::newRow("empty cell") << QPoint(150, 150) << 0;
    QTest::newRow("wall") << QPoint(30, 45) << 1;
    QTest::newRow("food") << QPoint(60, 75) << 2;
    QTest::newRow("other map value passes through") << QPoint(90, 105) << 7;
    // A segment gives the same code as a wall, 1, so the result does not tell the two apart.
    QTest::newRow("another segment") << QPoint(135, 150) << 1;
    // 285 / 15 = 19 is the last column and row, while 300 / 15 = 20 is already outside and has no
    // cell to look up.
    QTest::newRow("bottom-right cell") << QPoint(285, 285) << 0;
    QTest::newRow("off the left edge") << QPoint(-15, 150) << 1;
    QTest::newRow("off the top edge") << QPoint(150, -15) << 1;
    QTest::newRow("off the right edge") << QPoint(300, 150) << 1;
    QTest::newRow("off the bottom edge") << QPoint(150, 300) << 1;
}

void SnakeRulesTest::collisionReportsWhatTheHeadRanInto()
{
    QFETCH(QPoint, head);
    QFETCH(int, expected);

    SnakeBoard board;
    board.setCell(2, 3, SnakeBoard::Wall);
    board.setCell(4, 5, SnakeBoard::Food);
    board.setCell(6, 7, 7);
    // The list holds the segments other than the head; a head compared with its own position would
    // count as a hit.
    QCOMPARE(int(SnakeRules::collision(head, {QPoint(135, 150)}, board)), expected);
}

void SnakeRulesTest::eachFoodShortensTheIntervalDownToTenMilliseconds_data()
{
    QTest::addColumn<int>("foods");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("speed");

    const QLocale c = QLocale::c();
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The interval drops by 10 per food, and the expected speed is (500 - interval) / 50: 490
    // gives 0.2, and 250 gives 5 without a decimal part.
    QTest::newRow("first food") << 1 << c << 490 << "0.2";
    QTest::newRow("first food, comma locale") << 1 << russian << 490 << "0,2";
    QTest::newRow("second food") << 2 << c << 480 << "0.4";
    QTest::newRow("25 foods: whole number") << 25 << c << 250 << "5";
    QTest::newRow("48 foods") << 48 << c << 20 << "9.6";
    QTest::newRow("49 foods reach the floor") << 49 << c << 10 << "9.8";
    QTest::newRow("49 foods, comma locale") << 49 << russian << 10 << "9,8";
    // A fiftieth plain step would bring 10 down to 0, and a QTimer with interval 0 fires whenever
    // the event loop is idle, so the value has to stay at 10.
    QTest::newRow("50 foods stay at the floor") << 50 << c << 10 << "9.8";
    QTest::newRow("80 foods stay at the floor") << 80 << c << 10 << "9.8";
}

void SnakeRulesTest::eachFoodShortensTheIntervalDownToTenMilliseconds()
{
    QFETCH(int, foods);
    QFETCH(QLocale, locale);
    QFETCH(int, interval);
    QFETCH(QString, speed);

    // Feeding the result back in reaches the floor the way a running game does: once at 10,
    // further calls must return 10.
    int now = SnakeRules::StartInterval;
    for (int i = 0; i < foods; ++i)
        now = SnakeRules::intervalAfterFood(now);
    QCOMPARE(now, interval);
    QCOMPARE(SnakeRules::speedText(now, locale), speed);
}

void SnakeRulesTest::foodLandsOnlyOnEmptyCellsOutsideTheLastColumnAndRow_data()
{
    QTest::addColumn<QList<QPoint>>("emptyCells");   // every other cell holds fill
    QTest::addColumn<int>("fill");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QPoint>("where");

    // 18 is the highest column and row that may take food, so this single free cell also checks
    // the upper bound.
    QTest::newRow("one empty cell among walls") << QList<QPoint>{{18, 18}} << 1 << true << QPoint(18, 18);
    QTest::newRow("one empty cell among other values") << QList<QPoint>{{3, 4}} << 5 << true << QPoint(3, 4);
    // Free cells exist here, yet they all lie in column 19 or row 19, so the result has to be
    // empty.
    QTest::newRow("only column 19 and row 19 empty")
        << QList<QPoint>{{19, 0}, {19, 10}, {19, 19}, {0, 19}, {12, 19}} << 1 << false << QPoint();
    QTest::newRow("no empty cell at all") << QList<QPoint>{} << 1 << false << QPoint();
}

void SnakeRulesTest::foodLandsOnlyOnEmptyCellsOutsideTheLastColumnAndRow()
{
    QFETCH(QList<QPoint>, emptyCells);
    QFETCH(int, fill);
    QFETCH(bool, placed);
    QFETCH(QPoint, where);

    SnakeBoard board;
    for (int x = 0; x < SnakeBoard::Columns; ++x)
        for (int y = 0; y < SnakeBoard::Rows; ++y)
            board.setCell(x, y, emptyCells.contains(QPoint(x, y)) ? SnakeBoard::Empty : quint8(fill));

    // With one usable cell or none, the seed cannot change the expected result. When nothing fits,
    // placeFood has to return an empty optional instead of searching on.
    QRandomGenerator random(7);
    const auto food = board.placeFood(random);
    QCOMPARE(food.has_value(), placed);
    if (placed) {
        QCOMPARE(*food, where);
        QCOMPARE(int(board.cell(where.x(), where.y())), int(SnakeBoard::Food));
    }
}

void SnakeRulesTest::foodIsNeverDrawnIntoColumnOrRow19()
{
    // Walls on every third cell; many draws must never touch a wall or the last column or row.
    SnakeBoard board;
    // Of the 19 x 19 = 361 cells open to food, 121 become walls and 240 stay free. Cell (18, 18)
    // is a wall because 36 divides by 3, so the far edge is checked at its two neighbours, whose
    // sum is 35.
    for (int x = 0; x < SnakeBoard::Columns; ++x)
        for (int y = 0; y < SnakeBoard::Rows; ++y)
            if ((x + y) % 3 == 0)
                board.setCell(x, y, SnakeBoard::Wall);

    // A fixed seed repeats the same draws on each run. 5000 evenly spread draws come to about 20
    // per free cell, enough to expect both edge cells among them.
    QRandomGenerator random(2024);
    QSet<QPoint> seen;
    for (int draw = 0; draw < 5000; ++draw) {
        // Taking the previous food away keeps the 240 cells free. Otherwise they would fill up and
        // placeFood would run out of room long before 5000 draws.
        board.clearFood();
        const auto food = board.placeFood(random);
        QVERIFY(food.has_value());
        QVERIFY2(food->x() < 19 && food->y() < 19, qPrintable(QString("food at %1, %2").arg(food->x()).arg(food->y())));
        QVERIFY((food->x() + food->y()) % 3 != 0);
        seen.insert(*food);
    }
    // The draws reach the whole allowed area, including its far edge.
    QVERIFY(seen.contains(QPoint(18, 17)));
    QVERIFY(seen.contains(QPoint(17, 18)));
}

void SnakeRulesTest::clearingFoodEmptiesOnlyFoodCells()
{
    SnakeBoard board;
    board.setCell(0, 0, SnakeBoard::Food);
    // Clearing has to cover the last column and row too, although placeFood does not use them.
    board.setCell(19, 19, SnakeBoard::Food);
    board.setCell(5, 5, SnakeBoard::Wall);
    board.setCell(6, 6, 9);

    const QList<QPoint> emptied = board.clearFood();
    // The returned list names the emptied cells. The extra parentheses keep the commas of the
    // braced list from splitting the macro's arguments.
    QCOMPARE(emptied, (QList<QPoint>{{0, 0}, {19, 19}}));
    QCOMPARE(int(board.cell(0, 0)), 0);
    QCOMPARE(int(board.cell(19, 19)), 0);
    QCOMPARE(int(board.cell(5, 5)), 1);
    QCOMPARE(int(board.cell(6, 6)), 9);
}

// A QCoreApplication is enough here, since no widget is created. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SnakeRulesTest)
#include "tst_snake_rules.moc"
