// Dragging the player's square: which mouse states drag it, and where each
// axis stops at the field's limits.

#include "GameFixture.h"

#include <QTest>

namespace {

// drag presses and releases in this order, so the left button goes down before the right when both
// are held.
const Qt::MouseButton allButtons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};

// Presses the held buttons at grab, moves the pointer by step, then lets go.
void drag(Qt::MouseButtons held, Qt::KeyboardModifiers keys, QPoint grab, QPoint step)
{
    for (Qt::MouseButton button : allButtons)
        if (held & button)
            QTest::mousePress(Player, button, keys, grab);
    // QTest::mouseMove takes no keyboard modifiers, so the move is sent through mouseEvent, which
    // does.
    QTest::mouseEvent(QTest::MouseMove, Player, Qt::NoButton, keys, grab + step);
    for (Qt::MouseButton button : allButtons)
        if (held & button)
            QTest::mouseRelease(Player, button, keys, grab + step);
}

} // namespace

// Each test opens its own stopped game and sends mouse events to the global Player, so no timer
// tick moves the enemies during a drag.
class TestDodgePlayer : public QObject
{
    Q_OBJECT

private slots:
    void mouseDownWithAnyButtonSetsTheGrabPoint_data();
    void mouseDownWithAnyButtonSetsTheGrabPoint();
    void onlyTheLeftButtonAloneDrags_data();
    void onlyTheLeftButtonAloneDrags();
    void eachAxisStopsAtItsLimit_data();
    void eachAxisStopsAtItsLimit();
    void grabPointStaysUnderThePointer();
};

void TestDodgePlayer::mouseDownWithAnyButtonSetsTheGrabPoint_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");

    QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers();
    QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers();
    QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers();
    // The grab point is stored even for presses that can't drag, such as this one with Ctrl.
    QTest::newRow("left with Ctrl") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestDodgePlayer::mouseDownWithAnyButtonSetsTheGrabPoint()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, keys);

    auto form = startStoppedGame();
    // The two coordinates differ, so swapped axes would show, and both lie inside the 40 x 40
    // square.
    QTest::mousePress(Player, button, keys, QPoint(7, 29));
    QTest::mouseRelease(Player, button, keys, QPoint(7, 29));

    QCOMPARE(QPoint(Player->GrabX, Player->GrabY), QPoint(7, 29));
}

void TestDodgePlayer::onlyTheLeftButtonAloneDrags_data()
{
    QTest::addColumn<Qt::MouseButtons>("held");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<bool>("moves");

    const Qt::KeyboardModifiers none;
    QTest::newRow("left alone") << Qt::MouseButtons(Qt::LeftButton) << none << true;
    QTest::newRow("right") << Qt::MouseButtons(Qt::RightButton) << none << false;
    QTest::newRow("middle") << Qt::MouseButtons(Qt::MiddleButton) << none << false;
    // A second held button stops the drag, even though the left one is down too.
    QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton) << none << false;
    // A modifier key is enough to refuse the drag as well.
    QTest::newRow("left with Shift")
        << Qt::MouseButtons(Qt::LeftButton) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("left with Ctrl") << Qt::MouseButtons(Qt::LeftButton)
                                    << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("left with Alt")
        << Qt::MouseButtons(Qt::LeftButton) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
}

void TestDodgePlayer::onlyTheLeftButtonAloneDrags()
{
    QFETCH(Qt::MouseButtons, held);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(bool, moves);

    auto form = startStoppedGame();
    // Far enough from the limits that a square which stays put was refused for its buttons or
    // keys, not for an edge.
    const QPoint start(300, 200);
    const QPoint step(7, 5);
    Player->move(start);

    drag(held, keys, QPoint(10, 10), step);

    // An accepted drag ends at 307/205; a refused one leaves both axes untouched.
    QCOMPARE(Player->pos(), moves ? start + step : start);
}

// Coordinates flagged "from right" or "from bottom" count back from the
// window's outer right or bottom edge, read when the test runs.
void TestDodgePlayer::eachAxisStopsAtItsLimit_data()
{
    QTest::addColumn<bool>("fromRight");
    QTest::addColumn<bool>("fromBottom");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("step");
    // Uses the same flags as start. Counted from the right, a drag 4 to the right lowers the
    // value: 50 becomes 46.
    QTest::addColumn<QPoint>("expected");

    const QPoint grab(10, 10);
    QTest::newRow("left to 1 is taken")
        << false << false << QPoint(5, 200) << grab << QPoint(-4, 0) << QPoint(1, 200);
    // The axes are judged separately: left would become 5 - 5 = 0 and keeps its 5, while top still
    // goes from 200 to 203.
    QTest::newRow("left to 0 is refused, top still moves")
        << false << false << QPoint(5, 200) << grab << QPoint(-5, 3) << QPoint(5, 203);
    QTest::newRow("top to 1 is taken")
        << false << false << QPoint(200, 5) << grab << QPoint(0, -4) << QPoint(200, 1);
    QTest::newRow("top to 0 is refused, left still moves")
        << false << false << QPoint(200, 5) << grab << QPoint(3, -5) << QPoint(203, 5);
    // The square is 40 wide, so a left 46 from the outer edge puts its right side at outer width -
    // 6. One pixel more is refused.
    QTest::newRow("right side to outer width - 6 is taken")
        << true << false << QPoint(50, 200) << grab << QPoint(4, 0) << QPoint(46, 200);
    QTest::newRow("right side to outer width - 5 is refused, top still moves")
        << true << false << QPoint(50, 200) << grab << QPoint(5, 3) << QPoint(50, 203);
    // The bottom limit depends on where the square is held: the gap below it must be at least 6
    // plus the grab's depth. Here that is 6 + 10 = 16, and a top 56 from the edge leaves 56 - 40 =
    // 16.
    QTest::newRow("grabbed 10 down: bottom to outer height - 16 is taken")
        << false << true << QPoint(200, 60) << grab << QPoint(0, 4) << QPoint(200, 56);
    QTest::newRow("grabbed 10 down: one more is refused, left still moves")
        << false << true << QPoint(200, 60) << grab << QPoint(3, 5) << QPoint(203, 60);
    // Held at 30, the gap must be 6 + 30 = 36, and a top 76 from the edge leaves just that.
    QTest::newRow("grabbed 30 down: stops 20 higher")
        << false << true << QPoint(200, 80) << QPoint(10, 30) << QPoint(0, 4) << QPoint(200, 76);
    QTest::newRow("grabbed 30 down: one more is refused")
        << false << true << QPoint(200, 80) << QPoint(10, 30) << QPoint(0, 5) << QPoint(200, 80);
}

void TestDodgePlayer::eachAxisStopsAtItsLimit()
{
    QFETCH(bool, fromRight);
    QFETCH(bool, fromBottom);
    QFETCH(QPoint, start);
    QFETCH(QPoint, grab);
    QFETCH(QPoint, step);
    QFETCH(QPoint, expected);

    auto form = startStoppedGame();
    const QSize outer = outerSize(*form);
    // Start and expected both go through this conversion, so the rows hold for whatever frame the
    // platform adds. With an outer width of 742, 50 from the right is 692.
    const auto onField = [&](QPoint p) {
        return QPoint(fromRight ? outer.width() - p.x() : p.x(),
                      fromBottom ? outer.height() - p.y() : p.y());
    };
    Player->move(onField(start));

    drag(Qt::LeftButton, {}, grab, step);

    QCOMPARE(Player->pos(), onField(expected));
}

// A drag over several moves: the square follows the pointer, keeping the
// point where it was grabbed under it.
void TestDodgePlayer::grabPointStaysUnderThePointer()
{
    auto form = startStoppedGame();
    const QPoint grab(12, 8);
    Player->move(300, 200);
    // Pointer places in the field's coordinates, not the square's. They go back and forth on both
    // axes and stay clear of the limits.
    const QList<QPoint> pointer{{340, 230}, {330, 260}, {250, 240}, {270, 150}};

    QTest::mousePress(Player, Qt::LeftButton, {}, grab);
    QList<QPoint> underPointer;
    for (QPoint at : pointer) {
        // The event wants a position relative to the square, which moves along, so it is worked
        // out anew for each move. The first is 40/30 and brings the square to 328/222; the second
        // is then 330/260 - 328/222 = 2/38.
        QTest::mouseMove(Player, at - Player->pos());
        // If the grab point is kept, this sum is the pointer's own place: 328/222 + 12/8 =
        // 340/230. An error that builds up over the moves would show in the later entries.
        underPointer.append(Player->pos() + grab);
    }
    QTest::mouseRelease(Player, Qt::LeftButton, {}, grab);

    QCOMPARE(underPointer, pointer);
}

QTEST_MAIN(TestDodgePlayer)
#include "tst_dodge_player.moc"
