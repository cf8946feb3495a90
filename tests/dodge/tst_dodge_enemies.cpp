// How the enemies move: their steps under the difficulty schedule, how they
// bounce off the field's limits, and when an enemy touches the player.

#include "GameFixture.h"
#include "ModalAnswerer.h"

#include <QTest>

namespace {

// Reads the global pointer on each call instead of keeping it, so it gives the enemy of the
// moment. A number other than 1 or 2 gives Enemy3.
ennemi *enemy(int number)
{
    return number == 1 ? Enemy1.data() : number == 2 ? Enemy2.data() : Enemy3.data();
}

// The edges an enemy turns at; an offset counts pixels from the turning line
// into the field (0 on the line, negative past it).
enum class Edge { Top, Bottom, Left, Right };

// The bottom and right lines lie 30 pixels inside the outer size and are met by the enemy's far
// side. With an outer height of 560 and an enemy 90 high, a top of 440 gives 560 - 30 - (440 + 90)
// = 0.
int offsetFrom(const ennemi &e, Edge edge, QSize outer)
{
    switch (edge) {
    case Edge::Top:
        return e.y();
    case Edge::Bottom:
        return outer.height() - 30 - (e.y() + e.height());
    case Edge::Left:
        return e.x();
    case Edge::Right:
        return outer.width() - 30 - (e.x() + e.width());
    }
    return 0;
}

// The inverse of offsetFrom for the same edge and outer size. The other coordinate stays
// mid-field, so only the edge under test can turn the enemy.
void placeAt(ennemi &e, Edge edge, int offset, QSize outer)
{
    const QPoint middle(300, 200);
    switch (edge) {
    case Edge::Top:
        e.move(middle.x(), offset);
        break;
    case Edge::Bottom:
        e.move(middle.x(), outer.height() - 30 - e.height() - offset);
        break;
    case Edge::Left:
        e.move(offset, middle.y());
        break;
    case Edge::Right:
        e.move(outer.width() - 30 - e.width() - offset, middle.y());
        break;
    }
}

bool isVertical(Edge edge)
{
    return edge == Edge::Top || edge == Edge::Bottom;
}

// The sign that heads towards the given edge.
int signTowards(Edge edge)
{
    // Widget coordinates grow downwards and to the right, so up and left are -1.
    return edge == Edge::Bottom || edge == Edge::Right ? 1 : -1;
}

bool headsTowards(const ennemi &e, Edge edge)
{
    const int sign = isVertical(edge) ? e.VerticalSign : e.HorizontalSign;
    return sign == signTowards(edge);
}

void setHeading(ennemi &e, Edge edge, bool towards)
{
    // Only the sign on the edge's own axis is set; the other axis keeps its direction.
    const int sign = towards ? signTowards(edge) : -signTowards(edge);
    (isVertical(edge) ? e.VerticalSign : e.HorizontalSign) = sign;
}

QString pointText(QPoint p)
{
    return QStringLiteral("%1/%2").arg(p.x()).arg(p.y());
}

} // namespace

// Lets Edge pass through QTest's data table. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Edge)

class TestDodgeEnemies : public QObject
{
    Q_OBJECT

private slots:
    void stepsFollowTheDifficultySchedule_data();
    void stepsFollowTheDifficultySchedule();
    void firstGameOpensWithTheFixedMoves_data();
    void firstGameOpensWithTheFixedMoves();
    void turnIsDecidedBeforeTheStep_data();
    void turnIsDecidedBeforeTheStep();
    void enemyReversedByTheSchedulePastALimitComesBack();
    void collisionCountsEdgesButNotEqualTopsOrLefts_data();
    void collisionCountsEdgesButNotEqualTopsOrLefts();
};

// Each enemy's signed step per tick over a range of ticks. The enemies are
// put back mid-field before every tick, so no bounce hides the step, and the
// sign reversals of ticks 1500 and 2500 show as changed signs.
void TestDodgeEnemies::stepsFollowTheDifficultySchedule_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QPoint>("enemy1");
    QTest::addColumn<QPoint>("enemy2");
    QTest::addColumn<QPoint>("enemy3");

    // Steps are signed pixels per tick, horizontal before vertical: sign times speed times factor.
    // Tick 500 still belongs here, because a schedule change shows only from the following tick.
    QTest::newRow("ticks 1 to 500") << 1 << 500 << 1 << QPoint(-2, -2) << QPoint(-2, 2)
                                    << QPoint(2, 2);
    QTest::newRow("ticks 501 to 1050") << 501 << 1050 << 2 << QPoint(-4, -4) << QPoint(-4, 4)
                                       << QPoint(4, 4);
    // The factor stays 2 while the speeds change: Enemy1's -6/-2 is speed 3 across and 1 down the
    // field's axes, both signs still -1.
    QTest::newRow("ticks 1051 to 1500") << 1051 << 1500 << 2 << QPoint(-6, -2)
                                        << QPoint(-6, 4) << QPoint(4, 2);
    // Tick 1500 has raised the factor to 3 and turned Enemy1 vertically, Enemy2 horizontally and
    // Enemy3 on both axes. Enemy1's vertical step goes from -1 * 1 * 2 = -2 to 1 * 1 * 3 = 3.
    QTest::newRow("ticks 1501 to 2000") << 1501 << 2000 << 3 << QPoint(-9, 3) << QPoint(9, 6)
                                        << QPoint(-6, -3);
    QTest::newRow("ticks 2001 to 2500") << 2001 << 2500 << 3 << QPoint(-6, 6) << QPoint(9, 9)
                                        << QPoint(-6, -6);
    // The same axes are reversed again at tick 2500, so Enemy1 goes from 6 down to 8 up as the
    // factor rises to 4.
    QTest::newRow("ticks 2501 to 3000") << 2501 << 3000 << 4 << QPoint(-8, -8)
                                        << QPoint(-12, 12) << QPoint(8, 8);
}

void TestDodgeEnemies::stepsFollowTheDifficultySchedule()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, factor);
    QFETCH(QPoint, enemy1);
    QFETCH(QPoint, enemy2);
    QFETCH(QPoint, enemy3);

    auto form = startStoppedGame();
    parkPlayerAway();
    const QPoint middle(300, 200);
    const QString expected = QStringLiteral("factor %1, steps %2 %3 %4")
                                 .arg(factor)
                                 .arg(pointText(enemy1), pointText(enemy2), pointText(enemy3));

    // Ticks before the range are played as well, since the schedule's changes build up from tick
    // 1; they are just not compared.
    for (int tick = 1; tick <= last; ++tick) {
        for (int n = 1; n <= 3; ++n)
            enemy(n)->move(middle);
        // Read before the tick, because a tick on a schedule point still steps with the old factor
        // and raises it afterwards. Read later, tick 500 would report 2 beside steps made with 1.
        const int factorUsed = SpeedFactor;
        form->Timer1Timer();
        if (tick < first)
            continue;
        const QString steps = QStringLiteral("factor %1, steps %2 %3 %4")
                                  .arg(factorUsed)
                                  .arg(pointText(Enemy1->pos() - middle),
                                       pointText(Enemy2->pos() - middle),
                                       pointText(Enemy3->pos() - middle));
        // One string holds the factor and all three steps, so a failure names the tick and shows
        // the whole state at once.
        QCOMPARE(QStringLiteral("tick %1: %2").arg(tick).arg(steps),
                 QStringLiteral("tick %1: %2").arg(tick).arg(expected));
    }
}

void TestDodgeEnemies::firstGameOpensWithTheFixedMoves_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("Enemy1 heads up and left") << 1 << 1 << QPoint(8, 8);
    // From 10/10 at 2 pixels a tick, five ticks give 10 - 5 * 2 = 0 on both axes.
    QTest::newRow("Enemy1 reaches the corner") << 1 << 5 << QPoint(0, 0);
    // The sixth tick finds the enemy on both lines, turns it first and then steps to 2/2.
    QTest::newRow("Enemy1 turns at top 0 and left 0") << 1 << 6 << QPoint(2, 2);
    QTest::newRow("Enemy2 heads down and left") << 2 << 1 << QPoint(13, 302);
    // Enemy2 starts at left 15, an odd number, so it goes from 1 to -1 without standing on 0: 15 -
    // 8 * 2 = -1.
    QTest::newRow("Enemy2 reaches left -1") << 2 << 8 << QPoint(-1, 316);
    QTest::newRow("Enemy2 turns at left -1") << 2 << 9 << QPoint(1, 318);
    QTest::newRow("Enemy3 heads down and right") << 3 << 3 << QPoint(456, 256);
}

void TestDodgeEnemies::firstGameOpensWithTheFixedMoves()
{
    QFETCH(int, number);
    QFETCH(int, ticks);
    QFETCH(QPoint, position);

    auto form = startStoppedGame();
    // Should an enemy meet the player, this closes the game-over boxes and counts them, so the
    // test fails instead of hanging in a modal loop.
    ModalAnswerer noBoxes;
    for (int tick = 1; tick <= ticks; ++tick)
        form->Timer1Timer();

    QCOMPARE(enemy(number)->pos(), position);
    QCOMPARE(noBoxes.count(), 0);
}

// Enemy2 is 50 wide and 90 high, so a mix-up of width and height shows.
void TestDodgeEnemies::turnIsDecidedBeforeTheStep_data()
{
    QTest::addColumn<Edge>("edge");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("towards");
    QTest::addColumn<int>("offsetAfter");
    QTest::addColumn<bool>("towardsAfter");

    const struct
    {
        const char *name;
        Edge edge;
    } edges[] = {{"top", Edge::Top},
                 {"bottom", Edge::Bottom},
                 {"left", Edge::Left},
                 {"right", Edge::Right}};
    for (const auto &[name, edge] : edges) {
        // The step is 2 pixels. On the line the enemy turns first, so 0 becomes 2; at 1 it is
        // still inside, so it keeps its heading and ends at -1.
        QTest::addRow("%s: on the line, turns", name) << edge << 0 << true << 2 << false;
        QTest::addRow("%s: one pixel inside, steps past", name)
            << edge << 1 << true << -1 << true;
        QTest::addRow("%s: past the line, turns", name) << edge << -1 << true << 1 << false;
        // An enemy that already heads back must not be turned again, even if it is still past the
        // line after its step: -3 + 2 = -1.
        QTest::addRow("%s: past the line heading back, keeps heading back", name)
            << edge << -3 << false << -1 << false;
    }
}

void TestDodgeEnemies::turnIsDecidedBeforeTheStep()
{
    QFETCH(Edge, edge);
    QFETCH(int, offset);
    QFETCH(bool, towards);
    QFETCH(int, offsetAfter);
    QFETCH(bool, towardsAfter);

    auto form = startStoppedGame();
    // Measured on the shown window, because the right and bottom lines follow from the outer size,
    // which includes the platform's frame.
    const QSize outer = outerSize(*form);
    placeAt(*Enemy2, edge, offset, outer);
    setHeading(*Enemy2, edge, towards);

    // Called directly with factor 1, so neither the schedule nor the other enemies take part.
    Enemy2->Move(1);

    QCOMPARE(offsetFrom(*Enemy2, edge, outerSize(*form)), offsetAfter);
    QCOMPARE(headsTowards(*Enemy2, edge), towardsAfter);
}

// Tick 1500 reverses Enemy1 vertically. Caught just past the top limit, it
// must come back into the field rather than shake there.
void TestDodgeEnemies::enemyReversedByTheSchedulePastALimitComesBack()
{
    auto form = startStoppedGame();
    parkPlayerAway();
    const QPoint middle(300, 200);
    // Plays ticks 1 to 1499, so the next call is the tick that reverses the enemy.
    for (int tick = 1; tick < 1500; ++tick) {
        for (int n = 1; n <= 3; ++n)
            enemy(n)->move(middle);
        form->Timer1Timer();
    }
    // One pixel inside the top line, so the coming tick doesn't turn it and the step of 2 carries
    // it past, to 1 - 2 = -1.
    Enemy1->move(300, 1);
    form->Timer1Timer(); // steps 2 up to -1, then the schedule reverses it
    QCOMPARE(Enemy1->y(), -1);

    for (int tick = 0; tick < 10; ++tick)
        form->Timer1Timer();

    // After tick 1500 the vertical step is speed 1 times factor 3, so ten ticks lead from -1 to
    // 29. Turning again while past the line would keep the enemy near the top.
    QCOMPARE(Enemy1->y(), -1 + 10 * 3);
    QCOMPARE(Enemy1->VerticalSign, 1);
}

// Enemy1 (60 x 60) at 100/100 against the player's square (40 x 40).
void TestDodgeEnemies::collisionCountsEdgesButNotEqualTopsOrLefts_data()
{
    QTest::addColumn<QPoint>("player");
    QTest::addColumn<bool>("touches");

    // Enemy1 reaches from 100 to 160 on both axes. A player's top at 160 just meets its bottom and
    // counts; 161 doesn't.
    QTest::newRow("player's top on enemy's bottom edge") << QPoint(120, 160) << true;
    QTest::newRow("player's bottom on enemy's top edge") << QPoint(120, 60) << true;
    QTest::newRow("player's left on enemy's right edge") << QPoint(160, 120) << true;
    QTest::newRow("player's right on enemy's left edge") << QPoint(60, 120) << true;
    QTest::newRow("corners meeting") << QPoint(160, 160) << true;
    QTest::newRow("player inside the enemy") << QPoint(110, 110) << true;
    QTest::newRow("one pixel below") << QPoint(120, 161) << false;
    QTest::newRow("one pixel to the left") << QPoint(59, 120) << false;
    // The player lies at 110 to 150 across, well within the enemy, yet the shared top of 100 makes
    // the result false.
    QTest::newRow("equal tops, covering") << QPoint(110, 100) << false;
    QTest::newRow("equal lefts, covering") << QPoint(100, 110) << false;
    QTest::newRow("same place") << QPoint(100, 100) << false;
}

void TestDodgeEnemies::collisionCountsEdgesButNotEqualTopsOrLefts()
{
    QFETCH(QPoint, player);
    QFETCH(bool, touches);

    auto form = startStoppedGame();
    Enemy1->move(100, 100);
    Player->move(player);

    QCOMPARE(Collides(Enemy1, Player), touches);
}

QTEST_MAIN(TestDodgeEnemies)
#include "tst_dodge_enemies.moc"
