#include "Unit2.h"

#include "BackgroundImage.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "GameLauncher.h"
#include "LabeledEdit.h"
#include "MessageBoxes.h"
#include "PictureButton.h"
#include "PlaceControl.h"
#include "SettingsWindow.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"
#include "Unit8.h"
#include "Unit9.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

TForm2* Form2 = nullptr;

namespace {
PictureButton* picture(QWidget* parent, const char* name, const QString& word, QRect geometry)
{
    return place<PictureButton>(parent, name, geometry, word);
}

// Takes its size from the text through adjustSize, so callers give a position and no width. A
// longer text set later needs another adjustSize, or it is cut at the old width.
QLabel* label(QWidget* parent, const char* name, const QString& text, QPoint at)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(at);
    l->adjustSize();
    return l;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* r = place<QRadioButton>(parent, name, geometry, text);
    r->setCursor(Qt::PointingHandCursor);
    return r;
}

// Shows the date alone, but the value also holds the time of day at which the control was made,
// and setDate() keeps that time. Code that wants whole days has to read date().
QDateTimeEdit* datePicker(QWidget* parent, const char* name, QRect geometry)
{
    auto* d = place<QDateTimeEdit>(parent, name, geometry, QDateTime::currentDateTime());
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// A grid showing one total: read-only, and never more rows than it shows,
// so it keeps no room for a scroll bar.
DBGrid* totalGrid(QWidget* parent, const char* name, QRect geometry)
{
    auto* grid = place<DBGrid>(parent, name, geometry);
    grid->setReadOnly(true);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}
}

TForm2::TForm2(QWidget* parent) : QMainWindow(parent)
{
    // The --quit-when-shown option looks for a window with exactly this object name, so renaming
    // it would keep that run from ending.
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Kolvatur"));
    // Set before maximizing, so this is the place and size the window returns to when restored.
    setGeometry(QRect(QPoint(185, 113), DesignSize));
    setWindowState(Qt::WindowMaximized);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // The tabs are built first, as the argument, and then wrapped in the scroll area. The menus
    // have to be filled before the minimum size below is worked out, since it subtracts the menu
    // bar's height.
    setCentralWidget(buildScrollBox(buildTabs()));
    buildMenus();
    buildPopupMenu();
    // The controls were placed for the restored window; below the menu bar that
    // is the least room the tabs get before the page scrolls.
    ScrollBox1->widget()->setMinimumSize(DesignSize - QSize(0, MainMenu1->sizeHint().height()));
}

TForm2::~TForm2()
{
    // A second instance going away must not clear the pointer to the one in use.
    if (Form2 == this)
        Form2 = nullptr;
}

QScrollArea* TForm2::buildScrollBox(QWidget* content)
{
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Above the minimum size the content grows with the window, as the tabs always did.
    ScrollBox1->setWidgetResizable(true);
    // The scroll area becomes the content's parent and owner from here on, in place of this
    // window.
    ScrollBox1->setWidget(content);
    return ScrollBox1;
}

QWidget* TForm2::buildTabs()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form2Client"));
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages are made without a parent; addTab hands them to the tab control, which then owns
    // them.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // The tab order is 1, 3, 2: TabSheet2 sits at index 2 and TabSheet3 at index 1, so pages are
    // better picked by pointer than by a number taken from their names.
    PageControl1->addTab(TabSheet1, QStringLiteral("Главная"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Архив заказов"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Оформление заказа"));

    // The tab control fills the window; the background pictures fill the tabs.
    auto* fill = new QGridLayout(central);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(PageControl1, 0, 0);

    // Made before the tabs' controls, because Qt stacks later sibling widgets on top; a picture
    // added last would cover them.
    Image1 = new BackgroundImage(TabSheet1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new BackgroundImage(TabSheet2);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image3 = new BackgroundImage(TabSheet3);
    Image3->setObjectName(QStringLiteral("Image3"));

    buildClientsTab();
    buildArchiveTab();
    buildOrderTab();
    // The window opens on the order tab, the third one.
    PageControl1->setCurrentWidget(TabSheet2);

    // Outside the tabs and above them, on every tab.
    BitBtn3 = picture(central, "BitBtn3", QStringLiteral("Выход"), QRect(1168, 26, 97, 39));
    connect(BitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
    // A child of the client area and not part of its grid layout, so it keeps this fixed place
    // when the window grows, while the tab control stretches.
    MonthCalendar1 = place<QCalendarWidget>(central, "MonthCalendar1", QRect(1052, 752, 217, 193));
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    BitBtn3->raise();
    MonthCalendar1->raise();
    return central;
}

void TForm2::buildClientsTab()
{
    QWidget* tab = TabSheet1;
    BitBtn5 = picture(tab, "BitBtn5", QStringLiteral("Полные списки"), QRect(10, 8, 140, 39));
    BitBtn6 = picture(tab, "BitBtn6", QStringLiteral("Связать табл."), QRect(160, 8, 140, 39));
    DBNavigator1 = place<DBNavigator>(tab, "DBNavigator1", QRect(10, 56, 200, 28));
    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last
                                    | DBNavigator::Refresh);
    DBGrid1 = place<DBGrid>(tab, "DBGrid1", QRect(10, 88, 530, 330));
    DBGrid3 = place<DBGrid>(tab, "DBGrid3", QRect(550, 88, 490, 330));
    Label1 = label(tab, "Label1", QStringLiteral("Архив заказов данного клиента"), QPoint(10, 428));
    DBGrid4 = place<DBGrid>(tab, "DBGrid4", QRect(10, 448, 760, 280));
    // Client and car data are changed through the DBEdit fields of GroupBox4, which bindData ties
    // to the same sources as DBGrid1 and DBGrid3.
    for (DBGrid* grid : {DBGrid1, DBGrid3, DBGrid4})
        grid->setReadOnly(true);

    GroupBox1 = place<QGroupBox>(tab, "GroupBox1", QRect(1052, 76, 220, 250), QStringLiteral("Поиск по таблице клиентов"));
    LabeledEdit1 = place<LabeledEdit>(GroupBox1, "LabeledEdit1", QRect(12, 44, 196, 24), QStringLiteral("Введите данные"));
    RadioGroup1 = place<QGroupBox>(GroupBox1, "RadioGroup1", QRect(12, 76, 196, 110), QStringLiteral("Критерии поиска"));
    // Positions count from the direct parent: (10, 24) inside RadioGroup1 at (12, 76) inside
    // GroupBox1 at (1052, 76) is (1074, 176) on the tab. Qt makes radio buttons exclusive among
    // siblings, so this group and RadioGroup2 do not affect each other.
    RadioButton1 = radio(RadioGroup1, "RadioButton1", QStringLiteral("По имени"), QRect(10, 24, 170, 22));
    RadioButton2 = radio(RadioGroup1, "RadioButton2", QStringLiteral("По фамилии"), QRect(10, 50, 170, 22));
    RadioButton3 = radio(RadioGroup1, "RadioButton3", QStringLiteral("По телефону"), QRect(10, 76, 170, 22));
    BitBtn1 = picture(GroupBox1, "BitBtn1", QStringLiteral("Поиск"), QRect(12, 196, 196, 39));
    BitBtn2 = picture(tab, "BitBtn2", QStringLiteral("Весь список"), QRect(1052, 334, 220, 39));

    LabeledEdit10 = place<LabeledEdit>(tab, "LabeledEdit10", QRect(1052, 404, 130, 24), QStringLiteral("Введите пароль"));
    LabeledEdit10->setEchoMode(QLineEdit::Password);
    BitBtn7 = picture(tab, "BitBtn7", QStringLiteral("OK"), QRect(1190, 396, 82, 39));
    BitBtn8 = picture(tab, "BitBtn8", QStringLiteral("Добавить клиента"), QRect(1052, 452, 220, 39));
    BitBtn9 = picture(tab, "BitBtn9", QStringLiteral("Добавить машину"), QRect(1052, 498, 220, 39));
    BitBtn11 = picture(tab, "BitBtn11", QStringLiteral("Удаление"), QRect(1052, 544, 220, 39));
    buildEditPanel();
    buildQuickFind();
    // Has to follow buildEditPanel, which creates GroupBox4. The element type is spelled out
    // because the list mixes group box and button pointers. Hiding affects the buttons alone:
    // BitBtn8Click and BitBtn11Click are also connected to the menu entries N4 and N5.
    for (QWidget* hidden : std::initializer_list<QWidget*>{GroupBox4, BitBtn8, BitBtn9, BitBtn11})
        hidden->hide();
    connect(BitBtn8, &QPushButton::clicked, this, &TForm2::BitBtn8Click);
    connect(BitBtn11, &QPushButton::clicked, this, &TForm2::BitBtn11Click);
    wireClientsTab();
}

void TForm2::buildEditPanel()
{
    GroupBox4 = place<QGroupBox>(TabSheet1, "GroupBox4", QRect(780, 440, 262, 300), QStringLiteral("Изменение данных"));
    Label4 = label(GroupBox4, "Label4", QStringLiteral("Данные клиента"), QPoint(10, 22));
    Label13 = label(GroupBox4, "Label13", QStringLiteral("Данные машины"), QPoint(136, 22));
    const std::pair<QLabel**, const char*> labels[] = {
        {&Label5, "Имя"}, {&Label6, "Фамилия"}, {&Label7, "Телефон"}, {&Label8, "Доп.телефон"},
        {&Label9, "Мoдель"}, {&Label10, "Vin"}, {&Label11, "ДВС"}, {&Label12, "КПП"}};
    DBEdit** edits[] = {&DBEdit1, &DBEdit2, &DBEdit3, &DBEdit4, &DBEdit5, &DBEdit6, &DBEdit7, &DBEdit8};
    for (int i = 0; i < 8; ++i) {
        const int x = i < 4 ? 10 : 136;
        const int y = 44 + (i % 4) * 50;
        const QByteArray labelName = QByteArrayLiteral("Label") + QByteArray::number(i < 4 ? 5 + i : 9 + i - 4);
        *labels[i].first = label(GroupBox4, labelName.constData(), QString::fromUtf8(labels[i].second), QPoint(x, y));
        const QByteArray editName = QByteArrayLiteral("DBEdit") + QByteArray::number(i + 1);
        *edits[i] = place<DBEdit>(GroupBox4, editName.constData(), QRect(x, y + 18, 116, 24));
    }
    BitBtn4 = picture(GroupBox4, "BitBtn4", QStringLiteral("OK"), QRect(90, 250, 82, 39));
    // Clear of the "Vin" label, up to the panel's edge.
    VinMakerLabel = place<QLabel>(GroupBox4, "VinMakerLabel", QRect(164, 94, 96, 18));
}

void TForm2::buildArchiveTab()
{
    QWidget* tab = TabSheet3;
    DBNavigator2 = place<DBNavigator>(tab, "DBNavigator2", QRect(10, 8, 240, 28));
    DBNavigator2->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last
                                    | DBNavigator::Edit | DBNavigator::Post);
    DBGrid2 = place<DBGrid>(tab, "DBGrid2", QRect(10, 40, 820, 600));
    DBGrid7 = totalGrid(tab, "DBGrid7", QRect(10, 650, 300, 56));

    GroupBox3 = place<QGroupBox>(tab, "GroupBox3", QRect(850, 40, 420, 140),
                                 QStringLiteral("Заказы за заданный промежуток времени"));
    Label2 = label(GroupBox3, "Label2", QStringLiteral("C"), QPoint(12, 36));
    DateTimePicker1 = datePicker(GroupBox3, "DateTimePicker1", QRect(30, 30, 150, 26));
    Label3 = label(GroupBox3, "Label3", QStringLiteral("по"), QPoint(196, 36));
    DateTimePicker2 = datePicker(GroupBox3, "DateTimePicker2", QRect(222, 30, 150, 26));
    BitBtn16 = picture(GroupBox3, "BitBtn16", QStringLiteral("Поиск"), QRect(12, 82, 150, 39));
    BitBtn17 = picture(GroupBox3, "BitBtn17", QStringLiteral("За весь период"), QRect(172, 82, 200, 39));

    RadioGroup2 = place<QGroupBox>(tab, "RadioGroup2", QRect(850, 196, 420, 180), QStringLiteral("Сортировка"));
    CheckBox1 = place<QCheckBox>(RadioGroup2, "CheckBox1", QRect(12, 26, 200, 22), QStringLiteral("По убыванию"));
    RadioButton6 = radio(RadioGroup2, "RadioButton6", QStringLiteral("По номеру клиента"), QRect(12, 56, 250, 22));
    RadioButton7 = radio(RadioGroup2, "RadioButton7", QStringLiteral("По наименованию"), QRect(12, 84, 250, 22));
    RadioButton8 = radio(RadioGroup2, "RadioButton8", QStringLiteral("По цене"), QRect(12, 112, 250, 22));
    RadioButton9 = radio(RadioGroup2, "RadioButton9", QStringLiteral("По дате"), QRect(12, 140, 250, 22));

    BitBtn13 = picture(tab, "BitBtn13", QStringLiteral("Диаграмма"), QRect(850, 392, 200, 39));
    connect(BitBtn13, &QPushButton::clicked, this, &TForm2::BitBtn13Click);
    Button6 = place<QPushButton>(tab, "Button6", QRect(930, 870, 100, 30), QStringLiteral("Выход"));
    connect(Button6, &QPushButton::clicked, this, &TForm2::Button6Click);
    wireArchiveTab();
}

void TForm2::buildOrderTab()
{
    QWidget* tab = TabSheet2;
    DBGrid5 = place<DBGrid>(tab, "DBGrid5", QRect(10, 10, 470, 420));
    DBGrid5->setReadOnly(true);
    DBNavigator3 = place<DBNavigator>(tab, "DBNavigator3", QRect(490, 10, 280, 28));
    DBNavigator3->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last
                                    | DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Post);
    DBGrid6 = place<DBGrid>(tab, "DBGrid6", QRect(490, 42, 550, 388));
    DBGrid8 = totalGrid(tab, "DBGrid8", QRect(490, 440, 250, 56));
    BitBtn12 = picture(tab, "BitBtn12", QStringLiteral("Сумма заказа"), QRect(750, 448, 180, 39));
    Label14 = label(tab, "Label14", QStringLiteral("Предоплата"), QPoint(490, 512));
    Edit1 = place<QLineEdit>(tab, "Edit1", QRect(490, 532, 180, 24));
    BitBtn14 = picture(tab, "BitBtn14", QStringLiteral("Наряд-заказ"), QRect(490, 574, 170, 39));
    BitBtn10 = picture(tab, "BitBtn10", QStringLiteral("Сохранить в архив"), QRect(670, 574, 200, 39));
    BitBtn15 = picture(tab, "BitBtn15", QStringLiteral("Удаление"), QRect(880, 574, 160, 39));
    wireOrderTab();
}

void TForm2::bindData(TDataModule3* dm)
{
    DBNavigator1->setDataSource(dm->DataSource1);
    DBGrid1->setDataSource(dm->DataSource1);
    // Sized to their titles and content; the long text column takes the rest.
    DBGrid1->setColumns(GridColumn::forFields({"Имя", "Фамилия", "телефон", "Доп.телефон"}));
    DBGrid1->setStretchColumn(QStringLiteral("Фамилия"));
    DBGrid3->setDataSource(dm->DataSource2);
    DBGrid3->setColumns(GridColumn::forFields({"Model", "Vin", "DVS", "KPP", "IdCust"}));
    DBGrid3->setStretchColumn(QStringLiteral("Model"));
    DBGrid4->setDataSource(dm->DataSource3);
    DBGrid4->setColumns(GridColumn::forFields({"Firm", "number", "description", "Kol", "cena", "Date"}));
    DBGrid4->setStretchColumn(QStringLiteral("description"));
    const std::pair<DBEdit*, const char*> clientEdits[] = {
        {DBEdit1, "Имя"}, {DBEdit2, "Фамилия"}, {DBEdit3, "телефон"}, {DBEdit4, "Доп.телефон"}};
    for (const auto& [edit, field] : clientEdits) {
        edit->setDataSource(dm->DataSource1);
        edit->setDataField(QString::fromUtf8(field));
    }
    const std::pair<DBEdit*, const char*> carEdits[] = {{DBEdit5, "Model"}, {DBEdit6, "Vin"}, {DBEdit7, "DVS"}, {DBEdit8, "KPP"}};
    for (const auto& [edit, field] : carEdits) {
        edit->setDataSource(dm->DataSource2);
        edit->setDataField(QString::fromUtf8(field));
    }

    DBNavigator2->setDataSource(dm->DataSource4);
    DBGrid2->setDataSource(dm->DataSource4);
    DBGrid7->setDataSource(dm->DataSource6);

    DBGrid5->setDataSource(dm->DataSource8);
    DBNavigator3->setDataSource(dm->DataSource5);
    DBGrid6->setDataSource(dm->DataSource5);
    DBGrid6->setColumns(GridColumn::forFields({"Firm", "number", "description", "Kol", "cena"}));
    DBGrid6->setStretchColumn(QStringLiteral("description"));
    DBGrid8->setDataSource(dm->DataSource7);
    bindOrderTab(dm);
    bindQuickFind(dm);
}

// ---------------------------------------------------------------- menus

void TForm2::buildMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto add = [this](QMenu* menu, const char* name, const QString& text, void (TForm2::*handler)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* windows = MainMenu1->addMenu(QStringLiteral("Окна"));
    windows->setObjectName(QStringLiteral("N2"));
    add(windows, "N4", QStringLiteral("Добавить"), &TForm2::BitBtn8Click);
    add(windows, "N5", QStringLiteral("Удалить"), &TForm2::BitBtn11Click);
    add(windows, "N6", QStringLiteral("Диаграмма"), &TForm2::BitBtn13Click);
    add(windows, "N8", QStringLiteral("Ввести пароль"), &TForm2::N8Click);
    add(windows, "N3", QStringLiteral("Мини Браузер"), &TForm2::N3Click);
    add(windows, "BackupMenu", QStringLiteral("Резервная копия..."), &TForm2::BackupMenuClick);
    add(windows, "SettingsMenu", QStringLiteral("Настройки..."), &TForm2::SettingsMenuClick);

    QMenu* about = MainMenu1->addMenu(QStringLiteral("О программе"));
    about->setObjectName(QStringLiteral("N7"));
    add(about, "N10", QStringLiteral("Справка"), &TForm2::N10Click);
    add(about, "N11", QStringLiteral("Автор"), &TForm2::N11Click);

    QMenu* games = MainMenu1->addMenu(QStringLiteral("Игры"));
    games->setObjectName(QStringLiteral("N12"));
    add(games, "N1", QStringLiteral("Квадратики"), &TForm2::N1Click);
    add(games, "N9", QStringLiteral("Змейка"), &TForm2::N9Click);
    add(games, "N13", QStringLiteral("Йети с битой"), &TForm2::N13Click);
    add(games, "N21", QStringLiteral("Йети и касатка"), &TForm2::N21Click);
    add(games, "N31", QStringLiteral("Пингвинов в верх"), &TForm2::N31Click);
    add(games, "N41", QStringLiteral("Йети и чайки"), &TForm2::N41Click);
    add(games, "N51", QStringLiteral("Йети гольф"), &TForm2::N51Click);
    add(games, "N61", QStringLiteral("Йети серфер"), &TForm2::N61Click);
    add(games, "N71", QStringLiteral("Йети и сноуборд"), &TForm2::N71Click);
}

void TForm2::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The texts are Cyrillic and so decoded as UTF-8, while the object names are plain ASCII. N15
    // shows the splash again, whose activation replays the progress sequence and ends by bringing
    // this window back.
    const std::tuple<const char*, const char*, void (TForm2::*)()> items[] = {
        {"N14", "Ввести пароль", &TForm2::N14Click}, {"N15", "Заставка", &TForm2::N15Click},
        {"N16", "Мини браузер", &TForm2::N16Click},  {"N17", "Диаграмма", &TForm2::N17Click},
        {"N18", "Выход", &TForm2::N18Click}};
    for (const auto& [name, text, handler] : items) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
    }
}

void TForm2::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once and the menu is owned by the window, so the same one serves every
    // right click. A child that handles context menus itself, as a line edit does, keeps the event
    // from getting here.
    PopupMenu1->popup(event->globalPos());
}

// ---------------------------------------------------------------- leaving

// The splash is the application's main window: closing it ends the program.
// Its guard refuses while a change cannot be written; this window then stays
// too, or the program would run on with no window and the change pending.
void TForm2::closeEvent(QCloseEvent* event)
{
    // close() returns whether the splash accepted, and Qt delivers the close event to it even
    // while it is hidden, as it normally is by now. A refusal by ExitGuard therefore gives false
    // here and keeps this window open.
    event->setAccepted(Form1->close());
}

// The exits close the splash and do not call quit() directly, because ExitGuard filters the
// splash's Close event; quitting from here would go past that step.
void TForm2::BitBtn3Click() { Form1->close(); }
void TForm2::Button6Click() { Form1->close(); }
void TForm2::N18Click() { Form1->close(); }

// ---------------------------------------------------------------- other windows

void TForm2::N15Click() { Form1->show(); }

// Shown without blocking, so the shop window stays usable next to it. If it is already open,
// show() changes nothing and the two calls after it bring it to the front.
void TForm2::N3Click()
{
    Form9->show();
    Form9->raise();
    Form9->activateWindow();
}

void TForm2::N16Click() { N3Click(); }
void TForm2::N8Click() { Form8->exec(); }
void TForm2::SettingsMenuClick() { SettingsWindow::openBehindPassword(this, EditMode); }
void TForm2::N14Click() { Form8->exec(); }
void TForm2::BitBtn13Click() { Form6->exec(); }
void TForm2::N17Click() { Form6->exec(); }

void TForm2::N10Click()
{
    // Both entries of the menu share Form7, so the view is chosen anew each time, and before
    // exec(), which does not return until the dialog is closed.
    Form7->showHelpView();
    Form7->exec();
}

void TForm2::N11Click()
{
    Form7->showAuthorView();
    Form7->exec();
}

// ---------------------------------------------------------------- games

void TForm2::startGame(const QString& command)
{
    // start() gives false both for a missing or non-executable file and for a failed launch. The
    // message works out the path again, so the clerk sees the place that was tried, including one
    // set in the configuration.
    if (!GameLauncher::start(command))
        MessageBoxes::showMessage(QStringLiteral("Не удалось запустить программу:\n%1").arg(GameLauncher::programPath(command)), this);
}

// The handlers differ just in the key, which selects the row of GameLauncher's table and the
// "Games/" setting that can replace it, here "Games/N1".
void TForm2::N1Click() { startGame(QStringLiteral("N1")); }
void TForm2::N9Click() { startGame(QStringLiteral("N9")); }
void TForm2::N13Click() { startGame(QStringLiteral("N13")); }
void TForm2::N21Click() { startGame(QStringLiteral("N21")); }
void TForm2::N31Click() { startGame(QStringLiteral("N31")); }
void TForm2::N41Click() { startGame(QStringLiteral("N41")); }
void TForm2::N51Click() { startGame(QStringLiteral("N51")); }
void TForm2::N61Click() { startGame(QStringLiteral("N61")); }
void TForm2::N71Click() { startGame(QStringLiteral("N71")); }
