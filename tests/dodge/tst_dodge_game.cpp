// The game as a whole: the window at start, the score in the caption, and how
// a contact ends the game and the player's answer starts a new one or not.

#include "GameFixture.h"
#include "ModalAnswerer.h"

#include <QGuiApplication>
#include <QTest>
#include <QTimer>

namespace {

ennemi *enemy(int number)
{
    return number == 1 ? Enemy1.data() : number == 2 ? Enemy2.data() : Enemy3.data();
}

// Puts an enemy so that the next tick brings it to `after`, heading down
// and right at speed 2 under the current factor.
void placeForNextTick(ennemi *e, QPoint after)
{
    e->VerticalSign = 1;
    e->HorizontalSign = 1;
    e->HorizontalSpeed = 2;
    e->VerticalSpeed = 2;
    e->move(after - QPoint(2, 2) * SpeedFactor);
}

// The player at 300/300; enemy `number` meets it at `contact` in the next
// tick, the other two stay far off.
void setUpContact(int number, QPoint contact)
{
    Player->move(300, 300);
    for (int n = 1; n <= 3; ++n)
        placeForNextTick(enemy(n), n == number ? contact : QPoint(600, 30));
}

struct Piece
{
    QRect geometry;
    int verticalSign;
    int horizontalSign;
};

Piece pieceOf(const ennemi *e)
{
    return {e->geometry(), e->VerticalSign, e->HorizontalSign};
}

void checkFreshGame(const TForm2 &form, int enemy1Vertical, int enemy1Horizontal)
{
    QCOMPARE(Ticks, 0);
    QCOMPARE(SpeedFactor, 1);
    const QSize outer = form.frameGeometry().size();
    QCOMPARE(Player->geometry(), QRect(outer.width() / 2, outer.height() / 2, 40, 40));
    QCOMPARE(Enemy1->geometry(), QRect(10, 10, 60, 60));
    QCOMPARE(Enemy2->geometry(), QRect(15, 300, 50, 90));
    QCOMPARE(Enemy3->geometry(), QRect(450, 250, 60, 60));
    QCOMPARE(QPoint(Enemy1->HorizontalSign, Enemy1->VerticalSign),
             QPoint(enemy1Horizontal, enemy1Vertical));
    QCOMPARE(QPoint(Enemy2->HorizontalSign, Enemy2->VerticalSign), QPoint(-1, 1));
    QCOMPARE(QPoint(Enemy3->HorizontalSign, Enemy3->VerticalSign), QPoint(1, 1));
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(QPoint(enemy(n)->HorizontalSpeed, enemy(n)->VerticalSpeed), QPoint(2, 2));
}

} // namespace

class TestDodgeGame : public QObject
{
    Q_OBJECT

private slots:
    void newWindowIsReadyToPlay();
    void ticksCountInTheCaption();
    void onlyAContactEndsTheGame_data();
    void onlyAContactEndsTheGame();
    void cancelLeavesTheLostGameStanding();
    void okStartsANewGameKeepingEnemy1sDirections();
};

// Not shown yet, so the outer frame is what the window reports before the
// platform decorates it.
void TestDodgeGame::newWindowIsReadyToPlay()
{
    TForm2 form;

    QCOMPARE(form.objectName(), QStringLiteral("Form2"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form2"));
    QCOMPARE(form.size(), QSize(742, 560));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(308, 354));
    QCOMPARE(form.findChild<QTimer *>(QStringLiteral("Timer1")), form.Timer1);
    QCOMPARE(form.Timer1->interval(), WindowTimerMinimum);
    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.findChild<visu_entree *>(QStringLiteral("Player")), Player.data());
    QCOMPARE(form.findChild<ennemi *>(QStringLiteral("Enemy3")), Enemy3.data());
    checkFreshGame(form, -1, -1);
}

void TestDodgeGame::ticksCountInTheCaption()
{
    auto form = startStoppedGame();
    QCOMPARE(form->windowTitle(), QStringLiteral("Form2"));

    form->Timer1Timer();
    QCOMPARE(form->windowTitle(), QStringLiteral("Score : 1"));
    form->Timer1Timer();
    QCOMPARE(form->windowTitle(), QStringLiteral("Score : 2"));
}

// The player's square is 40 x 40 at 300/300; Enemy1 and Enemy3 are 60 x 60,
// Enemy2 is 50 wide and 90 high. `contact` is where the enemy stands after
// the tick.
void TestDodgeGame::onlyAContactEndsTheGame_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QPoint>("contact");
    QTest::addColumn<bool>("over");

    QTest::newRow("Enemy1's bottom meets the player's top") << 1 << QPoint(290, 240) << true;
    QTest::newRow("Enemy2's right meets the player's left") << 2 << QPoint(250, 280) << true;
    QTest::newRow("Enemy3 covers the lower right") << 3 << QPoint(320, 320) << true;
    QTest::newRow("Enemy3 one pixel below") << 3 << QPoint(290, 341) << false;
    QTest::newRow("Enemy1 level with the player") << 1 << QPoint(280, 300) << false;
    QTest::newRow("Enemy2 in line with the player") << 2 << QPoint(300, 250) << false;
}

void TestDodgeGame::onlyAContactEndsTheGame()
{
    QFETCH(int, number);
    QFETCH(QPoint, contact);
    QFETCH(bool, over);

    auto form = startStoppedGame();
    setUpContact(number, contact);
    ModalAnswerer answerer(QMessageBox::Cancel);
    answerer.queueAnswer(QMessageBox::Ok);
    answerer.queueAnswer(QMessageBox::Cancel);

    form->Timer1Timer();

    QCOMPARE(enemy(number)->pos(), contact);
    QCOMPARE(answerer.count(), over ? 2 : 0);
}

void TestDodgeGame::cancelLeavesTheLostGameStanding()
{
    auto form = startStoppedGame();
    form->Timer1->start();
    Ticks = 41;
    setUpContact(1, QPoint(290, 240));
    ModalAnswerer answerer(QMessageBox::Cancel);
    answerer.queueAnswer(QMessageBox::Ok);
    answerer.queueAnswer(QMessageBox::Cancel);

    form->Timer1Timer();
    const QPoint player = Player->pos();
    const Piece pieces[] = {pieceOf(Enemy1), pieceOf(Enemy2), pieceOf(Enemy3)};

    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.boxes()[0].title, QGuiApplication::applicationDisplayName());
    QCOMPARE(answerer.boxes()[0].text, QStringLiteral("Score : 42"));
    QCOMPARE(answerer.boxes()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(answerer.boxes()[1].title, QStringLiteral("Dodge"));
    QCOMPARE(answerer.boxes()[1].text, QStringLiteral("Voulez vous recommencer ?"));
    QCOMPARE(answerer.boxes()[1].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(answerer.boxes()[1].icon, QMessageBox::NoIcon);

    QVERIFY(!form->Timer1->isActive());
    QTest::qWait(30); // time for ticks that must not come
    QCOMPARE(Ticks, 42);
    QCOMPARE(form->windowTitle(), QStringLiteral("Score : 42"));
    QCOMPARE(Player->pos(), player);
    QCOMPARE(Enemy1->geometry(), QRect(290, 240, 60, 60));
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(enemy(n)->geometry(), pieces[n - 1].geometry);
        QCOMPARE(enemy(n)->VerticalSign, pieces[n - 1].verticalSign);
        QCOMPARE(enemy(n)->HorizontalSign, pieces[n - 1].horizontalSign);
    }
}

// The game ends well into the schedule, with Enemy1 heading down and right.
void TestDodgeGame::okStartsANewGameKeepingEnemy1sDirections()
{
    auto form = startStoppedGame();
    Ticks = 1799;
    SpeedFactor = 3;
    setUpContact(1, QPoint(290, 240));
    Enemy2->HorizontalSpeed = 3;
    Enemy3->VerticalSpeed = 1;
    ModalAnswerer answerer(QMessageBox::Cancel);
    answerer.queueAnswer(QMessageBox::Ok);
    answerer.queueAnswer(QMessageBox::Ok);

    form->Timer1Timer();

    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.boxes()[0].text, QStringLiteral("Score : 1800"));
    QVERIFY(form->Timer1->isActive());
    form->Timer1->stop();
    checkFreshGame(*form, 1, 1);
    if (QTest::currentTestFailed())
        return;

    form->Timer1Timer();
    QCOMPARE(form->windowTitle(), QStringLiteral("Score : 1"));
    QCOMPARE(Enemy1->pos(), QPoint(12, 12));
    QCOMPARE(answerer.count(), 2);
}

QTEST_MAIN(TestDodgeGame)
#include "tst_dodge_game.moc"
