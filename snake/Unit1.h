#pragma once

#include "PictureControl.h"
#include "SnakeBoard.h"

#include <QList>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QStringList>

class PanelStatusBar;
class QAction;
class QMenu;
class QMenuBar;
class QTimer;

// One link of the snake: a picture control that remembers where it is heading.
class TSegment : public PictureControl
{
    Q_OBJECT

public:
    explicit TSegment(QWidget *parent = nullptr) : PictureControl(parent) {}

    quint8 Direction = 1;   // 1 left, 2 up, 3 right, 4 down
};

// The snake, head first; the segments belong to the window, not to the list.
using TSegments = QList<TSegment *>;

// The game window: board, walls and food painted into the play area, the snake as
// segment controls above it, the map menu and the status bar.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // mapsFolder holds the *.dat maps; empty means "Maps" beside the program.
    explicit TForm1(const QString &mapsFolder = QString(), QWidget *parent = nullptr);

    QString mapsFolder() const { return mapsFolder_; }

    // Components.
    QWidget *Client = nullptr;   // the client area below the menu: play area and status bar
    PictureControl *Area = nullptr;
    PictureControl *Wall = nullptr;
    PictureControl *LenPlus = nullptr;
    PanelStatusBar *StatusBar1 = nullptr;
    QTimer *Timer1 = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *N1 = nullptr;
    QMenu *N3 = nullptr;
    QAction *N8 = nullptr;
    QAction *N5 = nullptr;
    QAction *N4 = nullptr;
    QMenu *N2 = nullptr;
    QAction *N6 = nullptr;
    QAction *N7 = nullptr;

    // Game state.
    SnakeBoard Board;
    QStringList MapFiles;            // map file names, in the order the folder listed them
    TSegments Segments;
    quint8 CurrentDirection = 1;     // the head's direction at the end of the last tick
    quint8 PendingDirection = 1;     // asked for by the last arrow key released

    TSegment *CreateSegment(QPoint Point, quint8 Direction);
    void MoveSegments(TSegments &Segments);
    void ChangeDirection(TSegments &Segments, quint16 Key);
    quint8 Collision(TSegment *Head);

public slots:
    void FormCreate();
    void Init();
    void FindMaps();
    void ItemClick(QAction *Sender);
    void N8Click();
    void NewGame(const QString &FileName);
    void LoadMap(const QString &FileName);   // throws MapLoadError
    void RandomAddSeg();
    void AddSegments(int Count);
    void Timer1Timer();
    void FormKeyUp(int Key, Qt::KeyboardModifiers Shift);
    void N4Click();
    void N7Click();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildMenu();
    QString mapPath(const QString &fileName) const;
    void startOnRandomMap();
    void reseedFromClock();
    void paintNow();
    void showMessage(const QString &text);
    void showError(const QString &message);

    QString mapsFolder_;
    // Starts from a fixed state: a random map chosen before any game is the same each run.
    QRandomGenerator Random;
};

extern TForm1 *Form1;
