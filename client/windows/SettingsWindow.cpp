/*
 * Shows the shop's settings in one modal window and saves what was changed there. The constructor
 * builds the panels, connects them and fills the fields from m_edit.current(). OK gathers the
 * fields into a ShopSettingsForm with typed() and gives it to m_edit.save(), which answers with a
 * refusal or with the changed keys. After a save, applyAtOnce() carries changed values into the
 * program's open forms, and a message tells what works now and what after a restart.
 * openBehindPassword() is the way in that asks for the edit-mode password first, unless edit mode
 * is already unlocked.
 */
#include "SettingsWindow.h"

#include "BackgroundImage.h"
#include "EditModeLock.h"
#include "InstallLayout.h"
#include "MessageBoxes.h"
#include "PasswordMask.h"
#include "PictureButton.h"
#include "ReportProject.h"
#include "Settings.h"
#include "SettingsWindowPassword.h"
#include "Unit2.h"
#include "Unit7.h"
#include "Unit9.h"
#include "WhitePanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The layout is installed on the box at once, so widgets added to its rows become the box's
// children.
QFormLayout* formOf(QGroupBox* box)
{
    auto* form = new QFormLayout(box);
    // Beside a field with a chooser button, the label stands at the field's middle.
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return form;
}

// A label's letter leads into the field itself, not the row that holds it with its chooser.
void addChooserRow(QFormLayout* form, const QString& text, QLineEdit* edit, QWidget* row)
{
    auto* label = new QLabel(text);
    // Set by hand, because addRow() makes a buddy only for a label it creates itself from a
    // string.
    label->setBuddy(edit);
    form->addRow(label, row);
}

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

PictureButton* button(const QString& word, const char* name, const QString& hint = {})
{
    auto* b = new PictureButton(word);
    b->setObjectName(QLatin1String(name));
    // Keeps OK as the default button, whichever of these buttons has the focus.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setHint(hint);
    return b;
}

// Whether the file opens as the work order's report project: empty, or the report's words.
QString workOrderProblem(const QString& path)
{
    // A project of its own, gone on return, so trying out a path leaves the program's RvProject1
    // as it is. The constructor hands this function to m_edit as its check of the work order file.
    ReportProject project(QStringLiteral("SettingsCheck"), nullptr);
    project.setProjectFile(path);
    try {
        project.open();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // Empty means that open() threw nothing, so the file is accepted.
    return {};
}

// One entry a line, trimmed, blank lines dropped: "a", a line of spaces and " b " give the two
// entries "a" and "b". It undoes the join with line breaks in showValues().
QStringList lines(const QString& text)
{
    QStringList list;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            list << line.trimmed();
    }
    return list;
}
}

SettingsWindow::SettingsWindow(QWidget* parent) : QDialog(parent), m_edit(Settings::defaultPath(), workOrderProblem)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Настройки"));
    // Comes before the panels, so that they are stacked above it.
    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(16, 16, 16, 16);
    columns->setSpacing(12);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The store's paths and the server's names are the longest values: the right column gets more room.
    columns->addLayout(left, 2);
    // At the width of 1100 set below, margins of 16 on both sides and the gap of 12 leave 1056
    // pixels: about 422 for the left column and 634 for the right one, unless the contents need
    // more.
    columns->addLayout(right, 3);
    // Built in the order Tab visits them (see setTabOrders): the left column top to bottom, then the right one.
    left->addWidget(buildShopPanel());
    left->addWidget(buildBackupPanel());
    left->addWidget(buildPasswordPanel());
    left->addStretch();
    right->addWidget(buildStorePanel());
    right->addStretch();

    OkButton = button(QStringLiteral("OK"), "OkButton", QStringLiteral("Проверить и сохранить настройки"));
    // Enter in a one-line field therefore checks and saves, like a click on OK.
    OkButton->setDefault(true);
    CancelButton = button(QStringLiteral("Отмена"), "CancelButton", QStringLiteral("Закрыть, ничего не меняя"));
    OkButton->setFixedSize(120, 39);
    CancelButton->setFixedSize(120, 39);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    right->addLayout(buttons);

    // The connections must follow the panels, since CheckConnectionButton and FileStoreRadio are
    // created in buildStorePanel().
    connect(OkButton, &QPushButton::clicked, this, &SettingsWindow::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckConnectionButton, &QPushButton::clicked, this, &SettingsWindow::CheckConnectionButtonClick);
    // One of the two radio buttons is enough: they exclude each other, so this one toggles on
    // every change of store.
    connect(FileStoreRadio, &QRadioButton::toggled, this, &SettingsWindow::setStoreFieldsEnabled);

    // Needs every field and button to exist and to stand in this window, so it comes after the
    // last layout.
    setTabOrders();
    // Runs once the signals are connected and overwrites all that the fields held; the two
    // password panels' entries are left empty.
    showValues(m_edit.current());
    // Wide enough for the default store paths in the user's data folder, well inside a 1366x768 screen.
    resize(1100, sizeHint().height());
}

// Puts the field and a new "..." button into one row widget and returns the row. The button also
// goes into the member passed as chooser, which setTabOrders() and setStoreFieldsEnabled() use
// later. With folder set, the filter isn't used.
QWidget* SettingsWindow::withChooser(QLineEdit* edit, PictureButton*& chooser, const char* name, bool folder, const QString& filter)
{
    chooser = button(QStringLiteral("..."), name, folder ? QStringLiteral("Выбрать папку") : QStringLiteral("Выбрать файл"));
    chooser->setFixedSize(40, 26);
    // Captures by value, as the click comes long after this call has returned. The field outlives
    // the connection's use because both belong to the window.
    connect(chooser, &QPushButton::clicked, this, [this, edit, folder, filter] {
        // The search starts at the present value, or in the home folder when the field is empty.
        const QString start = edit->text().isEmpty() ? QDir::homePath() : edit->text();
        const QString chosen = folder ? QFileDialog::getExistingDirectory(this, QStringLiteral("Выбор папки"), start)
                                      : QFileDialog::getOpenFileName(this, QStringLiteral("Выбор файла"), start, filter);
        // A cancelled chooser returns an empty string; the field then keeps its text.
        if (!chosen.isEmpty())
            edit->setText(QDir::toNativeSeparators(chosen));
    });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(chooser);
    // The row's label and Tab lead into the field, not the row.
    row->setFocusProxy(edit);
    return row;
}

QWidget* SettingsWindow::buildShopPanel()
{
    QGroupBox* box = whitePanel(QStringLiteral("Магазин"), "ShopPanel");
    QFormLayout* form = formOf(box);
    ShopWebAddressEdit = lineEdit("ShopWebAddressEdit");
    form->addRow(QStringLiteral("&Адрес сайта магазина"), ShopWebAddressEdit);
    BrowserPresetsEdit = new QPlainTextEdit;
    BrowserPresetsEdit->setObjectName(QStringLiteral("BrowserPresetsEdit"));
    // Without this, Tab would insert a tab character into the addresses and the focus would be
    // stuck here.
    BrowserPresetsEdit->setTabChangesFocus(true);
    BrowserPresetsEdit->setToolTip(QStringLiteral("По одному адресу в строке"));
    BrowserPresetsEdit->setFixedHeight(96);
    form->addRow(QStringLiteral("Адреса мини бра&узера"), BrowserPresetsEdit);
    WorkOrderEdit = lineEdit("WorkOrderEdit");
    // Placeholders show what an empty field stands for and are not part of text(), so typed()
    // still returns an empty string.
    WorkOrderEdit->setPlaceholderText(QStringLiteral("пусто: наряд-заказ программы"));
    // The call to withChooser() also creates WorkOrderChoose, so the button must not be used
    // before this row is built.
    addChooserRow(form, QStringLiteral("&Файл наряд-заказа"), WorkOrderEdit,
                  withChooser(WorkOrderEdit, WorkOrderChoose, "WorkOrderChoose", false,
                              QStringLiteral("Наряд-заказ (*.rav);;Все файлы (*)")));
    GamesRootEdit = lineEdit("GamesRootEdit");
    GamesRootEdit->setPlaceholderText(QStringLiteral("пусто: рядом с программой"));
    addChooserRow(form, QStringLiteral("Папка &игр"), GamesRootEdit,
                  withChooser(GamesRootEdit, GamesRootChoose, "GamesRootChoose", true));
    return box;
}

QWidget* SettingsWindow::buildBackupPanel()
{
    QGroupBox* box = whitePanel(QStringLiteral("Автоматические резервные копии"), "BackupPanel");
    QFormLayout* form = formOf(box);
    BackupFolderEdit = lineEdit("BackupFolderEdit");
    BackupFolderEdit->setPlaceholderText(QStringLiteral("пусто: рядом с хранилищем"));
    addChooserRow(form, QStringLiteral("&Папка копий"), BackupFolderEdit,
                  withChooser(BackupFolderEdit, BackupFolderChoose, "BackupFolderChoose", true));
    // Has no validator: the count stays text, trimmed in typed(), and goes to m_edit.save() in
    // that form.
    BackupKeepEdit = lineEdit("BackupKeepEdit");
    BackupKeepEdit->setPlaceholderText(QStringLiteral("пусто: 14"));
    BackupKeepEdit->setFixedWidth(80);
    form->addRow(QStringLiteral("&Хранить копий"), BackupKeepEdit);
    return box;
}

QWidget* SettingsWindow::buildStorePanel()
{
    QGroupBox* box = whitePanel(QStringLiteral("Рабочее место и хранилище"), "StorePanel");
    QFormLayout* form = formOf(box);
    WorkstationEdit = lineEdit("WorkstationEdit");
    form->addRow(QStringLiteral("Имя рабочего &места"), WorkstationEdit);
    FileStoreRadio = new QRadioButton(QStringLiteral("На этом &компьютере"));
    FileStoreRadio->setObjectName(QStringLiteral("FileStoreRadio"));
    ServerStoreRadio = new QRadioButton(QStringLiteral("На с&ервере PostgreSQL"));
    ServerStoreRadio->setObjectName(QStringLiteral("ServerStoreRadio"));
    // Ties the two store choices together although fields stand between them in the form; the box
    // owns the group.
    auto* group = new QButtonGroup(box);
    group->addButton(FileStoreRadio);
    group->addButton(ServerStoreRadio);
    form->addRow(FileStoreRadio);
    StoreFileEdit = lineEdit("StoreFileEdit");
    addChooserRow(form, QStringLiteral("Файл хранилища ма&газина"), StoreFileEdit,
                  withChooser(StoreFileEdit, StoreFileChoose, "StoreFileChoose", false,
                              QStringLiteral("Хранилище (*.sqlite *.db);;Все файлы (*)")));
    CarFolderEdit = lineEdit("CarFolderEdit");
    addChooserRow(form, QStringLiteral("Папка хранилища а&втомобилей"), CarFolderEdit,
                  withChooser(CarFolderEdit, CarFolderChoose, "CarFolderChoose", true));
    form->addRow(ServerStoreRadio);
    HostEdit = lineEdit("HostEdit");
    HostEdit->setPlaceholderText(QStringLiteral("db1 или db1,db2; пусто: по умолчанию"));
    form->addRow(QStringLiteral("&Сервер"), HostEdit);
    PortEdit = lineEdit("PortEdit");
    // Limits the number to 1 to 65535 but lets the field be emptied. Empty travels as port 0, see
    // typedLogin() and showValues().
    PortEdit->setValidator(new QIntValidator(1, 65535, PortEdit));
    PortEdit->setPlaceholderText(QStringLiteral("5432"));
    PortEdit->setFixedWidth(80);
    form->addRow(QStringLiteral("Пор&т"), PortEdit);
    DatabaseEdit = lineEdit("DatabaseEdit");
    form->addRow(QStringLiteral("&База данных"), DatabaseEdit);
    UserEdit = lineEdit("UserEdit");
    form->addRow(QStringLiteral("По&льзователь"), UserEdit);
    // showValues() doesn't fill this field, so opening the window reveals no stored password, and
    // an empty field is the normal case.
    ServerPasswordEdit = lineEdit("ServerPasswordEdit");
    ServerPasswordEdit->setEchoMode(QLineEdit::Password);
    ServerPasswordEdit->setPlaceholderText(QStringLiteral("пусто: не менять"));
    ServerPasswordEdit->setToolTip(QStringLiteral("Хранится в файле паролей ~/.pgpass, не в настройках"));
    form->addRow(QStringLiteral("Пар&оль"), ServerPasswordEdit);
    CheckConnectionButton = button(QStringLiteral("Проверить соединение"), "CheckConnectionButton");
    CheckConnectionButton->setFixedSize(200, 39); // as in the first-start dialog
    // The empty label puts the button into the column of the fields.
    form->addRow(QString(), CheckConnectionButton);
    auto* note = new QLabel(QStringLiteral("Новое хранилище начнёт работать при следующем запуске программы."));
    note->setObjectName(QStringLiteral("StoreNote"));
    note->setWordWrap(true);
    // Added without a label, the note spans both columns of the form.
    form->addRow(note);
    return box;
}

// Both entries start empty and go to m_edit.save() exactly as typed, spaces included.
QWidget* SettingsWindow::buildPasswordPanel()
{
    QGroupBox* box = whitePanel(QStringLiteral("Пароль режима изменения"), "PasswordPanel");
    QFormLayout* form = formOf(box);
    NewPasswordEdit = lineEdit("NewPasswordEdit");
    NewPasswordEdit->setPlaceholderText(QStringLiteral("пусто: не менять"));
    PasswordMask::apply(NewPasswordEdit);
    form->addRow(QStringLiteral("&Новый пароль"), NewPasswordEdit);
    NewPasswordAgainEdit = lineEdit("NewPasswordAgainEdit");
    PasswordMask::apply(NewPasswordAgainEdit);
    form->addRow(QStringLiteral("Повторите па&роль"), NewPasswordAgainEdit);
    return box;
}

// Tab goes down the left column, then down the right one, then to the buttons.
void SettingsWindow::setTabOrders()
{
    // The loop links each widget to the one before it, 25 pairs for 26 widgets, so a new field
    // needs just its place in this list. The const_cast is legal because the widgets themselves
    // aren't const; setTabOrder takes plain pointers.
    const QWidget* order[] = {ShopWebAddressEdit, BrowserPresetsEdit, WorkOrderEdit,   WorkOrderChoose,   GamesRootEdit,
                              GamesRootChoose,    BackupFolderEdit,   BackupFolderChoose, BackupKeepEdit,  NewPasswordEdit,
                              NewPasswordAgainEdit, WorkstationEdit,  FileStoreRadio,  StoreFileEdit,     StoreFileChoose,
                              CarFolderEdit,      CarFolderChoose,    ServerStoreRadio, HostEdit,         PortEdit,
                              DatabaseEdit,       UserEdit,           ServerPasswordEdit, CheckConnectionButton, OkButton,
                              CancelButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
}

// Enables the fields of the chosen store and disables those of the other. Disabled fields keep
// their text and typed() still reads them, so switching back and forth loses nothing.
void SettingsWindow::setStoreFieldsEnabled()
{
    const bool file = FileStoreRadio->isChecked();
    // The element type is spelled out because the list mixes QLineEdit and PictureButton pointers,
    // from which none could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{StoreFileEdit, StoreFileChoose, CarFolderEdit, CarFolderChoose})
        w->setEnabled(file);
    for (QWidget* w : std::initializer_list<QWidget*>{HostEdit, PortEdit, DatabaseEdit, UserEdit, ServerPasswordEdit, CheckConnectionButton})
        w->setEnabled(!file);
}

void SettingsWindow::showValues(const ShopSettingsForm& form)
{
    ShopWebAddressEdit->setText(form.shopWebAddress);
    BrowserPresetsEdit->setPlainText(form.browserPresets.join(QLatin1Char('\n')));
    WorkOrderEdit->setText(form.workOrderFile);
    GamesRootEdit->setText(form.gamesRoot);
    BackupFolderEdit->setText(form.backupFolder);
    BackupKeepEdit->setText(form.backupKeep);
    WorkstationEdit->setText(form.workstation);
    (form.onServer ? ServerStoreRadio : FileStoreRadio)->setChecked(true);
    StoreFileEdit->setText(form.storeFile);
    CarFolderEdit->setText(form.carFolder);
    HostEdit->setText(form.server.hosts);
    // Port 0 means none was given and shows as an empty field, while 5433 shows as "5433".
    // typedLogin() turns the empty field back into 0, so an untouched port comes back unchanged.
    PortEdit->setText(form.server.port > 0 ? QString::number(form.server.port) : QString());
    DatabaseEdit->setText(form.server.database);
    UserEdit->setText(form.server.user);
    // Called outright, as the signal may not come: with a server store, FileStoreRadio was
    // unchecked from the start and doesn't toggle, which would leave both groups of fields
    // enabled.
    setStoreFieldsEnabled();
}

// Used both for the connection check and for saving, so the two work with the same login. The
// password isn't trimmed, since spaces may belong to it.
ServerLogin SettingsWindow::typedLogin() const
{
    ServerLogin login;
    login.hosts = HostEdit->text().trimmed();
    login.port = PortEdit->text().toInt();
    login.database = DatabaseEdit->text().trimmed();
    login.user = UserEdit->text().trimmed();
    login.password = ServerPasswordEdit->text();
    return login;
}

// Takes a snapshot of every field, those of the store not chosen included. Paths, addresses and
// the backup count lose outer spaces; the workstation name and the passwords go as typed.
ShopSettingsForm SettingsWindow::typed() const
{
    ShopSettingsForm f;
    f.shopWebAddress = ShopWebAddressEdit->text().trimmed();
    f.browserPresets = lines(BrowserPresetsEdit->toPlainText());
    f.workOrderFile = WorkOrderEdit->text().trimmed();
    f.gamesRoot = GamesRootEdit->text().trimmed();
    f.backupFolder = BackupFolderEdit->text().trimmed();
    f.backupKeep = BackupKeepEdit->text().trimmed();
    f.workstation = WorkstationEdit->text();
    f.onServer = ServerStoreRadio->isChecked();
    f.storeFile = StoreFileEdit->text().trimmed();
    f.carFolder = CarFolderEdit->text().trimmed();
    f.server = typedLogin();
    f.newPassword = NewPasswordEdit->text();
    f.newPasswordAgain = NewPasswordAgainEdit->text();
    return f;
}

void SettingsWindow::CheckConnectionButtonClick()
{
    // Tries the values now in the fields, so a server can be checked before anything is saved.
    const ServerLoginCheck check = ServerLoginCheckRun::check(typedLogin());
    if (check.ok)
        MessageBoxes::showMessage(QStringLiteral("Соединение установлено. %1").arg(check.message), this);
    else
        MessageBoxes::showError(QStringLiteral("Нет соединения с сервером: %1").arg(check.message), this);
}

// The program's own copies of what changed: the web address of the
// information dialog, the browser's presets, the work order's project file.
void SettingsWindow::applyAtOnce(const SettingsEdit::Saved& saved, const ShopSettingsForm& form)
{
    // Holds saved by reference, which is fine as it is used within this function alone.
    const auto changed = [&saved](const char* key) { return saved.changedKeys.contains(QLatin1String(key)); };
    // The forms are global pointers that may be null, so each is tested before its value is passed
    // on.
    if (changed(Settings::ShopWebAddress) && Form7)
        Form7->setShopWebAddress(form.shopWebAddress);
    if (changed(Settings::BrowserPresets) && Form9) {
        // The address being typed must survive the new list: clear() wipes the edit text too, and
        // the first item added to an empty box becomes the current one. So the selection is
        // dropped with -1, which empties the text again, and the saved text is put back last.
        const QString typedAddress = Form9->ComboBox1->currentText();
        Form9->ComboBox1->clear();
        Form9->ComboBox1->addItems(form.browserPresets);
        Form9->ComboBox1->setCurrentIndex(-1);
        Form9->ComboBox1->setEditText(typedAddress);
    }
    if (changed(Settings::ReportProjectFile) && Form2 && Form2->RvProject1) {
        // The project is closed before its file changes, and it isn't opened again here. An empty
        // path stands for the work order template that comes with the program.
        Form2->RvProject1->close();
        Form2->RvProject1->setProjectFile(form.workOrderFile.isEmpty() ? InstallLayout().workOrderTemplate() : form.workOrderFile);
    }
}

// Nothing is written when a check fails: the window stays open with what was typed.
void SettingsWindow::OkButtonClick()
{
    // One snapshot serves both the saving and applyAtOnce(), so the running program gets the very
    // values that were saved.
    const ShopSettingsForm form = typed();
    const SettingsEdit::Saved saved = m_edit.save(form);
    if (!saved.refusal.isEmpty()) {
        MessageBoxes::showError(saved.refusal, this);
        return;
    }
    // Done before the message, so that what it lists as working at once already does.
    applyAtOnce(saved, form);
    // The text grows by a line for each list that isn't empty. Names are joined by commas: "A" and
    // "B" in atOnce add "Действует сразу: A, B."
    QString text = saved.changedKeys.isEmpty() ? QStringLiteral("Ничего не изменено.") : QStringLiteral("Настройки сохранены.");
    if (!saved.atOnce.isEmpty())
        text += QStringLiteral("\nДействует сразу: %1.").arg(saved.atOnce.join(QStringLiteral(", ")));
    if (!saved.nextStart.isEmpty())
        text += QStringLiteral("\nДействует после перезапуска программы: %1.").arg(saved.nextStart.join(QStringLiteral(", ")));
    MessageBoxes::showMessage(text, this);
    // Closes the window after the message has been dismissed; the saving is already done.
    accept();
}

// Modal from start to end. Cancelling the password prompt returns without a word, a wrong entry
// shows the refusal for its verdict; in both cases the settings window isn't even built.
void SettingsWindow::openBehindPassword(QWidget* parent, bool editModeUnlocked)
{
    if (!editModeUnlocked) {
        // Lives in this block alone, so the prompt and its entry are gone before the settings
        // window opens.
        SettingsWindowPassword prompt(parent);
        if (prompt.exec() != QDialog::Accepted)
            return;
        const EditModeLock::Verdict verdict = EditModeLock::checkConfigured(prompt.entry());
        if (verdict != EditModeLock::Verdict::Unlocked) {
            MessageBoxes::showMessage(EditModeLock::refusal(verdict), parent);
            return;
        }
    }
    // Built anew on every call, so the fields start from m_edit.current() and not from what was
    // typed last time. The result of exec() isn't needed, as OkButtonClick() does the saving
    // itself.
    SettingsWindow window(parent);
    window.exec();
}
