#pragma once

// Qorbel's game window and its pieces: three bouncing enemies and the
// player's square, all panels on the one window.

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QTimer;

// A red panel bouncing inside its window.
class ennemi : public QFrame
{
    Q_OBJECT

public:
    explicit ennemi(QWidget *AOwner);

    // Bounce test, then one step of Factor x speed along each axis.
    void Move(std::int32_t Factor);

    std::int32_t VerticalSign;    // +1 down, -1 up
    std::int32_t HorizontalSign;  // +1 right, -1 left
    std::int32_t HorizontalSpeed; // pixels per tick before the factor
    std::int32_t VerticalSpeed;
};

// The player's blue square, dragged with the left mouse button.
class visu_entree : public QFrame
{
    Q_OBJECT

public:
    explicit visu_entree(QWidget *AOwner);

    // Where, inside the square, the last mouse button went down.
    std::int32_t GrabX = 0;
    std::int32_t GrabY = 0;

public slots:
    // The shift state comes as held buttons and keyboard modifiers; X and Y
    // are in the square's own coordinates.
    void PanelMouseDown(QObject *Sender, Qt::MouseButton Button,
                        Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers,
                        int X, int Y);
    void PanelMouseMove(QObject *Sender, Qt::MouseButtons Buttons,
                        Qt::KeyboardModifiers Modifiers, int X, int Y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

// The playing field: runs the timer, counts the score and ends the game.
// The shortest interval a desktop window timer delivers, in milliseconds.
constexpr int WindowTimerMinimum = 10;

class TForm2 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    QTimer *Timer1;

public slots:
    void FormCreate(QObject *Sender);
    void init();
    void Timer1Timer();

private:
    void GameOver();
    void ApplyDifficulty(std::int32_t Tick);
};

// True when the enemy touches the player (edge to edge counts).
bool Collides(const QWidget *E, const QWidget *P);

// The game's single instances. The panels belong to the window; the guarded
// pointers become null if the window goes, so a new window starts afresh.
extern QPointer<TForm2> Form2;
extern QPointer<visu_entree> Player;
extern QPointer<ennemi> Enemy1;
extern QPointer<ennemi> Enemy2;
extern QPointer<ennemi> Enemy3;
extern std::int32_t Ticks;       // ticks of the current game: the score
extern std::int32_t SpeedFactor; // multiplies every enemy step
