/*
 * Runs the snake game in one window: choosing a map leads to NewGame, which resets the state,
 * loads the map, builds the snake and starts the timer; each tick then moves the snake one cell
 * and acts on what the head meets. Board holds walls and food as cell values and Area holds their
 * painted image, so the two must change together, while the segments are separate controls above.
 * Arrow keys just record a wanted direction for the next tick. A loss leads to a random map; food
 * lengthens the snake and shortens the interval.
 */
#include "Unit1.h"

#include "MapReader.h"
#include "PanelStatusBar.h"
#include "SnakeRules.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <chrono>

TForm1 *Form1 = nullptr;

namespace {

constexpr int Cell = SnakeBoard::CellSize;
constexpr int AreaSide = SnakeBoard::Columns * Cell;   // 300
constexpr int StatusHeight = 19;

const QString LengthLabel = QStringLiteral("Длина:");
const QString SpeedLabel = QStringLiteral("Скорость:");
const QString StartSpeedText = QStringLiteral("Скорость: 0.1");
const QString LostText = QStringLiteral("Вы проиграли.");
const QString AuthorName = QStringLiteral("команда Kolvatur");

QPoint cellPixel(int x, int y)
{
    return QPoint(x * Cell, y * Cell);
}

// The arrow key codes the turning rules use, from Qt's key numbers.
quint16 arrowCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return SnakeRules::KeyLeft;
    case Qt::Key_Up: return SnakeRules::KeyUp;
    case Qt::Key_Right: return SnakeRules::KeyRight;
    case Qt::Key_Down: return SnakeRules::KeyDown;
    default: return 0;
    }
}

} // namespace

TForm1::TForm1(const QString &mapsFolder, QWidget *parent)
    : QMainWindow(parent),
      mapsFolder_(mapsFolder.isEmpty()
                      ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Maps"))
                      : mapsFolder)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Snake"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // No control takes the focus, so the window itself sees every key first.
    setFocusPolicy(Qt::StrongFocus);

    Client = new QWidget(this);
    Client->setFixedSize(AreaSide, AreaSide + StatusHeight);
    setCentralWidget(Client);

    Area = new PictureControl(Client);
    Area->setObjectName(QStringLiteral("Area"));
    Area->setGeometry(0, 0, AreaSide, AreaSide);

    // Wall and LenPlus stay hidden; they hold the pictures that LoadMap and RandomAddSeg copy into
    // Area.
    Wall = new PictureControl(Client);
    Wall->setObjectName(QStringLiteral("Wall"));
    Wall->setAutoSize(true);
    Wall->hide();

    LenPlus = new PictureControl(Client);
    LenPlus->setObjectName(QStringLiteral("LenPlus"));
    LenPlus->resize(Cell, Cell);
    LenPlus->hide();

    StatusBar1 = new PanelStatusBar({100, 150}, Client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, AreaSide, AreaSide, StatusHeight);
    StatusBar1->setPanelText(0, LengthLabel);
    StatusBar1->setPanelText(1, SpeedLabel);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(SnakeRules::StartInterval);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    buildMenu();

    // The layout pins the window to its size hint. adjustSize comes before the move because
    // centring uses rect(), which must already have the final size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen *desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());

    // Comes last: it fills the N3 submenu, which buildMenu has to create first.
    FormCreate();
}

void TForm1::buildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    N1 = MainMenu1->addMenu(QStringLiteral("Игра"));
    N1->setObjectName(QStringLiteral("N1"));
    N3 = N1->addMenu(QStringLiteral("Загрузить карту"));
    N3->setObjectName(QStringLiteral("N3"));
    N8 = N1->addAction(QStringLiteral("Случайная карта"), this, &TForm1::N8Click);
    N8->setObjectName(QStringLiteral("N8"));
    N5 = N1->addSeparator();
    N5->setObjectName(QStringLiteral("N5"));
    N4 = N1->addAction(QStringLiteral("Выход"), this, &TForm1::N4Click);
    N4->setObjectName(QStringLiteral("N4"));

    N2 = MainMenu1->addMenu(QStringLiteral("Помощь"));
    N2->setObjectName(QStringLiteral("N2"));
    N6 = N2->addAction(QStringLiteral("Справка"));
    N6->setObjectName(QStringLiteral("N6"));
    N7 = N2->addAction(QStringLiteral("О программе..."), this, &TForm1::N7Click);
    N7->setObjectName(QStringLiteral("N7"));
}

void TForm1::FormCreate()
{
    Init();
}

void TForm1::Init()
{
    // Qt paints every widget through a back buffer already; only the maps need listing.
    FindMaps();
}

void TForm1::FindMaps()
{
    // MapFiles and the actions of N3 run in parallel: entry i of one belongs to entry i of the
    // other. Both are emptied before refilling, since ItemClick finds the file by the action's
    // position.
    MapFiles.clear();
    for (QAction *item : N3->actions())
        delete item;

    // Regular files only (hidden ones too): a pipe or device named *.dat would hang the
    // game when read, and directories are no maps.
    const QDir folder(mapsFolder_);
    const QStringList names = folder.entryList({QStringLiteral("*.dat")},
                                               QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        MapFiles.append(name);
        auto *item = new QAction(QString(name).replace(u'&', QStringLiteral("&&")), MainMenu1);
        connect(item, &QAction::triggered, this, [this, item] { ItemClick(item); });
        N3->addAction(item);
    }
}

QString TForm1::mapPath(const QString &fileName) const
{
    // Loaded from the folder the list was read from, wherever the game is installed.
    return QDir(mapsFolder_).filePath(fileName);
}

void TForm1::ItemClick(QAction *Sender)
{
    const qsizetype index = N3->actions().indexOf(Sender);
    if (index < 0 || index >= MapFiles.size())
        return;
    NewGame(mapPath(MapFiles.at(index)));
}

void TForm1::N8Click()
{
    startOnRandomMap();
}

void TForm1::startOnRandomMap()
{
    // With no maps there is nothing to start; the game stays stopped.
    if (MapFiles.isEmpty())
        return;
    const int index = Random.bounded(int(MapFiles.size()));
    NewGame(mapPath(MapFiles.at(index)));
}

// Can be called while a game is running. The order matters: the timer stops first so no tick meets
// a half-built game, the pictures load before LoadMap draws with them, and the timer restarts only
// after the snake and food are set up.
void TForm1::NewGame(const QString &FileName)
{
    Timer1->stop();
    Timer1->setInterval(SnakeRules::StartInterval);
    StatusBar1->setPanelText(1, StartSpeedText);

    if (Area->picture().isNull())
        Area->setPicture(QImage(AreaSide, AreaSide, QImage::Format_RGB32));
    Area->fill(Qt::white);

    // Emptied before the deletion below, because the list holds plain pointers to the segments and
    // does not own them.
    Segments.clear();
    CurrentDirection = SnakeRules::Left;
    PendingDirection = SnakeRules::Left;

    LenPlus->loadFromResource(QStringLiteral("PLUS"));
    Wall->loadFromResource(QStringLiteral("WALL"));

    const QStringList kept = {QStringLiteral("Area"), QStringLiteral("Wall"), QStringLiteral("LenPlus")};
    // Segments have no name in the kept list, so they are deleted here while the three fixed
    // pictures survive; a further permanent PictureControl must have its name added to that list.
    for (PictureControl *picture : findChildren<PictureControl *>()) {
        if (!kept.contains(picture->objectName()))
            delete picture;
    }

    try {
        LoadMap(FileName);
    } catch (const MapLoadError &error) {
        // The game stays stopped with the board as far as it was read.
        showError(error.message());
        return;
    }

    // Head at (150, 150), then (165, 150) and (180, 150), all moving left.
    AddSegments(3);
    paintNow();
    RandomAddSeg();
    Timer1->start();
}

void TForm1::LoadMap(const QString &FileName)
{
    MapReader::read(FileName, Board, [this](int x, int y) {
        Area->draw(cellPixel(x, y), Wall->picture());
    });
}

void TForm1::RandomAddSeg()
{
    reseedFromClock();
    // clearFood changes only the board; the white squares remove the matching food pictures from
    // the image. Food that came with the map file goes too, so at most one piece remains after
    // this method.
    for (const QPoint &cell : Board.clearFood())
        Area->fillRect(QRect(cellPixel(cell.x(), cell.y()), QSize(Cell, Cell)), Qt::white);
    paintNow();
    if (const std::optional<QPoint> food = Board.placeFood(Random))
        Area->draw(cellPixel(food->x(), food->y()), LenPlus->picture());
}

TSegment *TForm1::CreateSegment(QPoint Point, quint8 Direction)
{
    // Created without a parent, then given to Client, which owns it from then on. A child added to
    // a visible window stays hidden until show() is called.
    auto *segment = new TSegment;
    segment->setAutoSize(true);
    segment->setTransparent(true);
    segment->move(Point);
    segment->Direction = Direction;
    // Collision recognises the snake's segments by this tag.
    segment->Tag = 1;
    segment->loadFromResource(QStringLiteral("Segment"));
    segment->setParent(Client);
    segment->show();
    return segment;
}

void TForm1::AddSegments(int Count)
{
    for (int i = 0; i < Count; ++i) {
        if (Segments.isEmpty()) {
            Segments.append(CreateSegment(SnakeRules::HeadStart, SnakeRules::Left));
        } else {
            const TSegment *tail = Segments.last();
            Segments.append(CreateSegment(SnakeRules::behind(tail->pos(), tail->Direction),
                                          tail->Direction));
        }
    }
    StatusBar1->setPanelText(0, QStringLiteral("Длина: ") + QString::number(Segments.size()));
}

void TForm1::Timer1Timer()
{
    MoveSegments(Segments);
}

// One game step. Everything moves straight on first and a turn then corrects the head alone, so
// the next segment copies the new direction one tick later and bends at the same cell. The
// parameter hides the member of the same name, but AddSegments grows the member, so pass that one.
void TForm1::MoveSegments(TSegments &Segments)
{
    if (Segments.isEmpty())
        return;

    // Runs from tail to head so each segment reads its leader's old direction; the other way round
    // the head's direction would spread through the whole snake in one tick.
    for (qsizetype i = Segments.size() - 1; i >= 1; --i)
        Segments[i]->Direction = Segments[i - 1]->Direction;
    for (TSegment *segment : std::as_const(Segments))
        segment->move(segment->pos() + SnakeRules::stepOf(segment->Direction));

    // A request to reverse is refused by turnFor and stays pending until another arrow key or a
    // new game replaces it.
    if (CurrentDirection != PendingDirection)
        ChangeDirection(Segments, SnakeRules::keyOfDirection(PendingDirection));
    CurrentDirection = Segments.first()->Direction;

    switch (Collision(Segments.first())) {
    case SnakeRules::HitLoses: {
        // Stopped before the message, whose box runs an event loop in which further ticks would
        // arrive.
        Timer1->stop();
        showMessage(LostText);
        reseedFromClock();
        startOnRandomMap();   // frees these segments: nothing below may touch them
        break;
    }
    case SnakeRules::HitFood: {
        // The tail has just moved, so the new segment fills the cell it left.
        AddSegments(1);
        RandomAddSeg();
        // Set before the text below, which reads the interval back: after the first food 500
        // becomes 490, a speed of 0.2.
        Timer1->setInterval(SnakeRules::intervalAfterFood(Timer1->interval()));
        StatusBar1->setPanelText(1, QStringLiteral("Скорость: ")
                                        + SnakeRules::speedText(Timer1->interval()));
        break;
    }
    default:
        break;
    }
}

void TForm1::ChangeDirection(TSegments &Segments, quint16 Key)
{
    if (Segments.isEmpty())
        return;
    TSegment *head = Segments.first();
    if (const std::optional<SnakeRules::Turn> turn = SnakeRules::turnFor(Key, head->Direction)) {
        head->move(head->pos() + turn->shift);
        head->Direction = turn->direction;
    }
}

quint8 TForm1::Collision(TSegment *Head)
{
    QList<QPoint> others;
    for (const PictureControl *picture : findChildren<PictureControl *>()) {
        if (picture->Tag == 1 && picture != Head)
            others.append(picture->pos());
    }
    return SnakeRules::collision(Head->pos(), others, Board);
}

void TForm1::keyReleaseEvent(QKeyEvent *event)
{
    // Holding a key repeats its release here; the player released it once.
    if (!event->isAutoRepeat())
        FormKeyUp(event->key(), event->modifiers());
    if (arrowCode(event->key()) != 0)
        event->accept();
    else
        QMainWindow::keyReleaseEvent(event);
}

void TForm1::FormKeyUp(int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    // Direction 0 means no arrow key and leaves the request unchanged. Between two ticks the last
    // released arrow wins.
    if (const quint8 direction = SnakeRules::directionOfKey(arrowCode(Key)))
        PendingDirection = direction;
}

void TForm1::N4Click()
{
    close();
}

void TForm1::N7Click()
{
    showMessage(QStringLiteral("Автор программы:  ") + AuthorName + u'\n'
                + QStringLiteral("Версия программы: 1.0"));
}

void TForm1::reseedFromClock()
{
    // Folds the upper half of the tick count into the lower one, because the seed takes 32 bits.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    Random.seed(static_cast<quint32>(ticks ^ (ticks >> 32)));
}

void TForm1::paintNow()
{
    // Paint at once instead of pumping the event queue: a pumped timer tick or menu
    // command would run in the middle of this game step.
    if (isVisible())
        repaint();
}

void TForm1::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    // Returns once the box is closed, so after a loss the next game waits for the player.
    box.exec();
}

void TForm1::showError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    message + u'.', QMessageBox::Ok, this);
    box.exec();
}
