/*
 * Builds the first-start dialog in code and turns its controls into one FirstStartChoice. The
 * constructor lays out the radio buttons, two stacks of pages and the buttons, and the checked
 * radio button decides which page of both stacks is shown. Page switching and accept() both read
 * the controls through choice(), so the shop shown and the shop made agree. accept() passes that
 * choice to refusal() and then to m_setup.run(), and closes the dialog only when both went
 * through. The connection check stands apart: it reads login() and writes its outcome into a
 * label.
 */
#include "FirstStartDialog.h"

#include "BackgroundImage.h"
#include "DemoSetup.h"
#include "MessageBoxes.h"
#include "PasswordMask.h"
#include "PictureButton.h"
#include "WhitePanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

namespace {
constexpr int dialogWidth = 600;
constexpr int dialogHeight = 650;

// Long folder paths and server messages wrap inside the fixed dialog width, and their text can be
// selected with the mouse to be copied.
QLabel* wrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The edit is made without a parent: the caller must put it into a layout, whose widget then owns
// it. The same holds for the other helpers here.
QLineEdit* lineEdit(const char* name, const QString& text = QString())
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLineEdit* passwordEdit(const char* name)
{
    QLineEdit* edit = lineEdit(name);
    PasswordMask::apply(edit);
    return edit;
}

PictureButton* pictureButton(const char* name, const QString& word, int width)
{
    auto* button = new PictureButton(word);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(width, 39);
    return button;
}

// Waits with the busy cursor while the server or the disk works.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it on exceptions too; a copy would restore twice, hence no copying.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
}

// m_setup is filled before the body runs, as buildStorePages() already asks it for the data
// folder.
FirstStartDialog::FirstStartDialog(FirstStartSetup setup, QWidget* parent) : QDialog(parent), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("FirstStartDialog"));
    setWindowTitle(QStringLiteral("Kolvatur: первый запуск"));
    setFixedSize(dialogWidth, dialogHeight);
    // Made before the panels, because Qt stacks later children of a window above earlier ones.
    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(buildChoices());
    // The stretch of 1 gives the store pages the height that the other three rows leave of the
    // fixed 650.
    layout->addWidget(buildStorePages(), 1);
    layout->addWidget(buildPasswordPages());
    layout->addWidget(buildButtons());

    // Has to follow the layouts: setTabOrder needs both widgets in the same window, and the
    // layouts are what bring them into it. The loop links neighbours, 12 pairs for these 13
    // widgets. Tab passes over those on a hidden page.
    const QList<QWidget*> tabOrder{NewShopChoice, DemoChoice, ServerChoice, HostEdit, PortEdit, DatabaseEdit, UserEdit,
                                   ServerPasswordEdit, CheckButton, PasswordEdit, PasswordAgainEdit, OkButton, CancelButton};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Sets the first pages by hand, since checking NewShopChoice in buildChoices() came before its
    // signal was connected.
    showChosenPages();
    NewShopChoice->setFocus();
}

// Blocks until the dialog closes. Accepted can only come from accept(), after m_setup.run()
// returned without an exception; Cancel and Escape give false.
bool FirstStartDialog::setUp(const QString& configPath)
{
    FirstStartDialog dialog(FirstStartSetup(configPath, FirstStartSetup::defaultDataFolder()));
    return dialog.exec() == QDialog::Accepted;
}

QWidget* FirstStartDialog::buildChoices()
{
    QGroupBox* box = whitePanel(QStringLiteral("Где вести магазин"));
    box->setObjectName(QStringLiteral("ChoiceBox"));
    NewShopChoice = new QRadioButton(QStringLiteral("&Новый пустой магазин на этом компьютере"));
    NewShopChoice->setObjectName(QStringLiteral("NewShopChoice"));
    DemoChoice = new QRadioButton(QStringLiteral("&Демо-магазин, чтобы попробовать программу"));
    DemoChoice->setObjectName(QStringLiteral("DemoChoice"));
    ServerChoice = new QRadioButton(QStringLiteral("Магазин на &сервере PostgreSQL (несколько рабочих мест)"));
    ServerChoice->setObjectName(QStringLiteral("ServerChoice"));
    // Checked before the connections below are made: the handler calls showChosenPages(), which
    // needs the two page stacks, and these are built later.
    NewShopChoice->setChecked(true);
    auto* group = new QButtonGroup(box);
    auto* column = new QVBoxLayout(box);
    for (QRadioButton* choice : {NewShopChoice, DemoChoice, ServerChoice}) {
        group->addButton(choice);
        column->addWidget(choice);
        // Changing the choice emits toggled twice, off for the old button and on for the new one;
        // the test lets the pages switch once.
        connect(choice, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                showChosenPages();
        });
    }
    return box;
}

QWidget* FirstStartDialog::buildStorePages()
{
    // showChosenPages() uses the value of FirstStartChoice::Store as the page index, so the pages
    // must be added in the order of that enum: new shop, demo, server.
    StorePages = new QStackedWidget;
    StorePages->setObjectName(QStringLiteral("StorePages"));
    const QString folder = QDir::toNativeSeparators(m_setup.dataFolder());

    QGroupBox* newShop = whitePanel(QStringLiteral("Новый магазин"));
    auto* newShopText = new QVBoxLayout(newShop);
    newShopText->addWidget(wrappedLabel(
        QStringLiteral("Клиенты, машины, текущий заказ и архив хранятся в файлах на этом компьютере, в папке\n%1\n\n"
                       "Магазин начинается пустым. Пароль режима изменения, заданный ниже, открывает добавление, "
                       "изменение и удаление клиентов и машин.")
            .arg(folder)));
    newShopText->addStretch();
    StorePages->addWidget(newShop);

    QGroupBox* demo = whitePanel(QStringLiteral("Демо-магазин"));
    auto* demoText = new QVBoxLayout(demo);
    demoText->addWidget(wrappedLabel(
        QStringLiteral("Несколько клиентов, машин и заказов в архиве, чтобы попробовать программу. "
                       "Данные хранятся на этом компьютере, в папке\n%1")
            .arg(folder)));
    demoText->addStretch();
    StorePages->addWidget(demo);

    StorePages->addWidget(buildServerPage());
    return StorePages;
}

QWidget* FirstStartDialog::buildServerPage()
{
    QGroupBox* box = whitePanel(QStringLiteral("Сервер PostgreSQL"));
    box->setObjectName(QStringLiteral("ServerBox"));
    // Host, port and database start with real text, which login() returns even if untouched. The
    // user name has just a placeholder, so an untouched field gives an empty string.
    HostEdit = lineEdit("HostEdit", QStringLiteral("localhost"));
    HostEdit->setToolTip(QStringLiteral("Один сервер или несколько через запятую: db1,db2"));
    PortEdit = lineEdit("PortEdit", QStringLiteral("5432"));
    // The validator stops 70000 from being typed, but lets the field be empty, which login() turns
    // into port 0.
    PortEdit->setValidator(new QIntValidator(1, 65535, PortEdit));
    PortEdit->setMaximumWidth(90);
    DatabaseEdit = lineEdit("DatabaseEdit", QStringLiteral("kolvatur"));
    UserEdit = lineEdit("UserEdit");
    UserEdit->setPlaceholderText(QStringLiteral("имя входа в систему"));
    ServerPasswordEdit = passwordEdit("ServerPasswordEdit");
    ServerPasswordEdit->setToolTip(QStringLiteral("Хранится в файле паролей ~/.pgpass, доступном только вам"));

    auto* column = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    // addRow makes the field its label's buddy, so Alt with the marked letter jumps to it. The
    // letters must differ across the whole dialog: А, О, Б, П, Л here, Е and Т for the edit-mode
    // password, Н, Д, С for the choices.
    form->addRow(QStringLiteral("&Адрес сервера:"), HostEdit);
    form->addRow(QStringLiteral("П&орт:"), PortEdit);
    form->addRow(QStringLiteral("&База данных:"), DatabaseEdit);
    form->addRow(QStringLiteral("&Пользователь:"), UserEdit);
    form->addRow(QStringLiteral("Паро&ль:"), ServerPasswordEdit);
    column->addLayout(form);
    QLabel* kept = wrappedLabel(QStringLiteral("Пароль сервера хранится в файле паролей %1, доступном только вам, "
                                               "и не записывается в Kolvatur.ini.")
                                    .arg(QDir::toNativeSeparators(PgPass::defaultPath())));
    kept->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(kept);

    CheckButton = pictureButton("CheckButton", QStringLiteral("Проверить соединение"), 200);
    // Otherwise the button would become the dialog's default on getting the focus, in place of OK.
    CheckButton->setAutoDefault(false);
    connect(CheckButton, &QPushButton::clicked, this, &FirstStartDialog::CheckButtonClick);
    column->addWidget(CheckButton);
    CheckResult = wrappedLabel(QString());
    CheckResult->setObjectName(QStringLiteral("CheckResult"));
    column->addWidget(CheckResult);
    column->addStretch(); // the rows stay together at the top, the room is left below
    return box;
}

QWidget* FirstStartDialog::buildPasswordPages()
{
    // Page 0 holds the two password fields, page 1 the demo shop's note. The new shop and the
    // server share page 0, so a password typed for one is still there after switching to the
    // other.
    QGroupBox* box = whitePanel(QStringLiteral("Пароль режима изменения"));
    PasswordPages = new QStackedWidget;
    PasswordPages->setObjectName(QStringLiteral("PasswordPages"));

    auto* fields = new QWidget;
    PasswordEdit = passwordEdit("PasswordEdit");
    PasswordAgainEdit = passwordEdit("PasswordAgainEdit");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Пароль р&ежима изменения:"), PasswordEdit);
    form->addRow(QStringLiteral("Пов&торите пароль:"), PasswordAgainEdit);
    PasswordPages->addWidget(fields);

    QLabel* demoPassword = wrappedLabel(QStringLiteral("У демо-магазина свой пароль режима изменения: %1.")
                                            .arg(QLatin1String(DemoSetup::demoEditPassword)));
    demoPassword->setObjectName(QStringLiteral("DemoPasswordNote"));
    PasswordPages->addWidget(demoPassword);

    auto* column = new QVBoxLayout(box);
    column->addWidget(PasswordPages);
    return box;
}

QWidget* FirstStartDialog::buildButtons()
{
    OkButton = pictureButton("OkButton", QStringLiteral("OK"), 120);
    OkButton->setDefault(true);
    // Leads to the override below, which checks and makes the shop before it lets the dialog
    // close.
    connect(OkButton, &QPushButton::clicked, this, &FirstStartDialog::accept);
    CancelButton = pictureButton("CancelButton", QStringLiteral("Отмена"), 120);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &FirstStartDialog::reject);
    auto* row = new QWidget;
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    return row;
}

// For the demo shop the password stack goes to page 1, for the other two to page 0.
void FirstStartDialog::showChosenPages()
{
    const FirstStartChoice::Store store = choice().store;
    StorePages->setCurrentIndex(int(store));
    PasswordPages->setCurrentIndex(store == FirstStartChoice::Store::Demo ? 1 : 0);
}

// Texts go out as typed, untrimmed. An empty port becomes 0, as toInt() gives 0 for text that is
// no number.
ServerLogin FirstStartDialog::login() const
{
    ServerLogin login;
    login.hosts = HostEdit->text();
    login.port = PortEdit->text().toInt();
    login.database = DatabaseEdit->text();
    login.user = UserEdit->text();
    login.password = ServerPasswordEdit->text();
    return login;
}

// A new shop is what remains when neither of the other two buttons is checked. The login is filled
// for a server alone, and the passwords stay empty for the demo shop, so text typed earlier on a
// page now hidden doesn't get into the choice.
FirstStartChoice FirstStartDialog::choice() const
{
    FirstStartChoice choice;
    choice.store = DemoChoice->isChecked()     ? FirstStartChoice::Store::Demo
                 : ServerChoice->isChecked()   ? FirstStartChoice::Store::Server
                                               : FirstStartChoice::Store::NewShop;
    if (choice.store == FirstStartChoice::Store::Server)
        choice.login = login();
    if (choice.store != FirstStartChoice::Store::Demo) {
        choice.editPassword = PasswordEdit->text();
        choice.editPasswordAgain = PasswordAgainEdit->text();
    }
    return choice;
}

void FirstStartDialog::CheckButtonClick()
{
    ServerLoginCheck check;
    {
        // The inner block restores the cursor before the result is shown.
        BusyCursor busy;
        check = ServerLoginCheckRun::check(login());
    }
    // libpq indents its hint lines with a tab, which a label shows as a wide gap.
    const QString words = check.message.simplified();
    CheckResult->setText((check.ok ? QStringLiteral("Соединение есть. ") : QStringLiteral("Соединения нет. ")) + words);
}

// A refusal or failure keeps the dialog open with everything typed, to correct it.
void FirstStartDialog::accept()
{
    // Read once, so that the very choice that passed refusal() is the one run.
    const FirstStartChoice chosen = choice();
    const QString refused = FirstStartSetup::refusal(chosen);
    if (!refused.isEmpty()) {
        MessageBoxes::showMessage(refused, this);
        return;
    }
    try {
        // Lives inside the try block: on an exception the cursor is restored before the catch
        // opens its message box.
        BusyCursor busy;
        m_setup.run(chosen);
    } catch (const std::exception& e) {
        MessageBoxes::showError(QStringLiteral("Магазин не создан, ничего не записано.\n%1").arg(QString::fromUtf8(e.what())), this);
        return;
    }
    // Reached after a successful run only; it ends exec() with Accepted, which setUp() reports as
    // true.
    QDialog::accept();
}
