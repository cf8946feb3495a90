#include "Unit2.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

QPointer<TForm2> Form2;
QPointer<visu_entree> Player;
QPointer<ennemi> Enemy1;
QPointer<ennemi> Enemy2;
QPointer<ennemi> Enemy3;
std::int32_t Ticks = 0;
std::int32_t SpeedFactor = 1;

namespace {

// The field's limits come from the window's outer frame (caption and border
// included), read at every use because the platform may report it late.
QRect outerFrame(const QWidget *piece)
{
    return piece->window()->frameGeometry();
}

// A plain raised panel in one colour, the look of all game pieces.
void paintAsPanel(QFrame *panel, const QColor &colour)
{
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
}

// Pieces carry their game names so they can be found by name.
template<typename Piece>
Piece *named(Piece *piece, const char *name)
{
    piece->setObjectName(QLatin1StringView(name));
    return piece;
}

// True when b lies after a and no further than a + size.
bool startsWithin(int a, int b, int size)
{
    return a < b && b <= a + size;
}

} // namespace

ennemi::ennemi(QWidget *AOwner)
    : QFrame(AOwner), VerticalSign(-1), HorizontalSign(-1), HorizontalSpeed(0),
      VerticalSpeed(0)
{
    resize(60, 60);
    paintAsPanel(this, Qt::red);
}

void ennemi::Move(std::int32_t Factor)
{
    const QRect outer = outerFrame(this);

    // The turn is decided before the step, so an enemy may pass a limit by
    // one step. It then always heads back into the field: merely flipping the
    // sign would trap an enemy whose direction the difficulty schedule
    // reversed while it stood past a limit: it would shake there, half out
    // of the field, until the next reversal.
    if (y() <= 0)
        VerticalSign = 1;
    else if (y() + height() >= outer.height() - 30)
        VerticalSign = -1;
    const int top = y() + Factor * VerticalSpeed * VerticalSign;

    if (x() <= 0)
        HorizontalSign = 1;
    else if (x() + width() >= outer.width() - 30)
        HorizontalSign = -1;
    const int left = x() + Factor * HorizontalSpeed * HorizontalSign;

    move(left, top);
}

visu_entree::visu_entree(QWidget *AOwner) : QFrame(AOwner)
{
    resize(40, 40);
    paintAsPanel(this, Qt::blue);
}

void visu_entree::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    PanelMouseDown(this, event->button(), event->buttons(), event->modifiers(), at.x(),
                   at.y());
}

void visu_entree::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    PanelMouseMove(this, event->buttons(), event->modifiers(), at.x(), at.y());
}

void visu_entree::PanelMouseDown(QObject *, Qt::MouseButton, Qt::MouseButtons,
                                 Qt::KeyboardModifiers, int X, int Y)
{
    GrabX = X;
    GrabY = Y;
}

void visu_entree::PanelMouseMove(QObject *, Qt::MouseButtons Buttons,
                                 Qt::KeyboardModifiers Modifiers, int X, int Y)
{
    const auto heldKeys = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (Buttons != Qt::LeftButton || (Modifiers & heldKeys))
        return;

    const QRect outer = outerFrame(this);

    // The lower test adds Y without taking GrabY off: the lower the square
    // was grabbed, the higher it stops.
    const int top = y() + Y - GrabY;
    if (top > 0 && y() + height() + Y < outer.height() - 5)
        move(x(), top);

    const int left = x() + X - GrabX;
    if (left > 0 && left + width() < outer.width() - 5)
        move(left, y());
}

TForm2::TForm2(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint),
      Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(742, 560);
    move(308, 354);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The game asks for 1 ms, but a desktop window timer never ticks faster
    // than every 10 ms, and the game's speeds and schedule were made for that
    // pace; Qt would deliver the full 1 ms and make it unplayable.
    Timer1->setInterval(WindowTimerMinimum);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    Timer1->start();

    FormCreate(this);
}

void TForm2::FormCreate(QObject *)
{
    // Qt's backing store already double-buffers every widget, so the pieces
    // move without flicker and there is nothing to switch on here.
    init();
}

void TForm2::init()
{
    if (!Player)
        Player = named(new visu_entree(this), "Player");
    if (!Enemy1)
        Enemy1 = named(new ennemi(this), "Enemy1");
    if (!Enemy2)
        Enemy2 = named(new ennemi(this), "Enemy2");
    if (!Enemy3)
        Enemy3 = named(new ennemi(this), "Enemy3");

    Ticks = 0;
    SpeedFactor = 1;

    // Enemy1 keeps the directions it had when the last game ended.
    Enemy1->move(10, 10);
    Enemy1->HorizontalSpeed = 2;
    Enemy1->VerticalSpeed = 2;

    Enemy2->setGeometry(15, 300, 50, 90);
    Enemy2->VerticalSign = 1;
    Enemy2->HorizontalSign = -1;
    Enemy2->HorizontalSpeed = 2;
    Enemy2->VerticalSpeed = 2;

    Enemy3->move(450, 250);
    Enemy3->VerticalSign = 1;
    Enemy3->HorizontalSign = 1;
    Enemy3->HorizontalSpeed = 2;
    Enemy3->VerticalSpeed = 2;

    const QRect outer = frameGeometry();
    Player->move(outer.width() / 2, outer.height() / 2);

    for (QWidget *piece : {static_cast<QWidget *>(Player), static_cast<QWidget *>(Enemy1),
                           static_cast<QWidget *>(Enemy2), static_cast<QWidget *>(Enemy3)})
        piece->show();
}

void TForm2::Timer1Timer()
{
    ++Ticks;
    Enemy1->Move(SpeedFactor);
    Enemy2->Move(SpeedFactor);
    Enemy3->Move(SpeedFactor);
    setWindowTitle(QStringLiteral("Score : %1").arg(Ticks));

    if (Collides(Enemy1, Player) || Collides(Enemy2, Player) || Collides(Enemy3, Player))
        GameOver();

    ApplyDifficulty(Ticks);
}

void TForm2::GameOver()
{
    // No tick may run while the boxes are open.
    Timer1->stop();

    QMessageBox score(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                      QStringLiteral("Score : %1").arg(Ticks), QMessageBox::Ok, this);
    score.exec();

    QMessageBox again(QMessageBox::NoIcon, QStringLiteral("Dodge"),
                      QStringLiteral("Voulez vous recommencer ?"),
                      QMessageBox::Ok | QMessageBox::Cancel, this);
    again.setDefaultButton(QMessageBox::Ok);
    if (again.exec() != QMessageBox::Ok)
        return;

    init();
    Timer1->start();
}

void TForm2::ApplyDifficulty(std::int32_t Tick)
{
    switch (Tick) {
    case 500:
        ++SpeedFactor;
        break;
    case 1050:
        Enemy1->HorizontalSpeed += 1;
        Enemy1->VerticalSpeed -= 1;
        Enemy2->HorizontalSpeed += 1;
        Enemy3->VerticalSpeed -= 1;
        break;
    case 1500:
    case 2500:
        ++SpeedFactor;
        Enemy1->VerticalSign = -Enemy1->VerticalSign;
        Enemy2->HorizontalSign = -Enemy2->HorizontalSign;
        Enemy3->VerticalSign = -Enemy3->VerticalSign;
        Enemy3->HorizontalSign = -Enemy3->HorizontalSign;
        break;
    case 2000:
        Enemy1->HorizontalSpeed -= 1;
        Enemy1->VerticalSpeed += 1;
        Enemy2->VerticalSpeed += 1;
        Enemy3->VerticalSpeed += 1;
        break;
    default:
        break;
    }
}

bool Collides(const QWidget *E, const QWidget *P)
{
    const bool vertically = startsWithin(E->y(), P->y(), E->height())
                            || startsWithin(P->y(), E->y(), P->height());
    const bool horizontally = startsWithin(E->x(), P->x(), E->width())
                              || startsWithin(P->x(), E->x(), P->width());
    return vertically && horizontally;
}
