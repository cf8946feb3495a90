// The settings window, opened from "Окна" -> "Настройки..." behind the
// edit-mode password: what it saves is read back by the next start, and a
// value it refuses (a broken work order, a wrong server login, two different
// new passwords) leaves Kolvatur.ini and the password file as they were.
#include "KolvaturTestMain.h"
#include "LabeledEdit.h"
#include "ModalAnswerer.h"
#include "PasswordHash.h"
#include "PictureButton.h"
#include "ClientsTab.h"
#include "ReportProject.h"
#include "SettingsWindow.h"
#include "SettingsWindowPassword.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "TestBackend.h"
#include "TypeText.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit7.h"
#include "Unit9.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

namespace {
// The whole refusal message, compared for equality rather than searched for, so it must match the
// prompt's text character for character.
const QString wrongPassword = QStringLiteral("Не правильный пароль! Повторите попытку!");

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here. Where the difference matters, ask QFile::exists, as the wrong server login test does.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile closes in its destructor, so the bytes are on disk when this returns. A failing QVERIFY
// leaves just this helper: the failure is recorded, but the calling test goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Clearing first makes the typed text the whole value, whatever the window had filled in. An empty
// text leaves the field empty, which the rows for the port and the store file rely on.
void setText(QLineEdit* edit, const QString& text)
{
    edit->clear();
    typeText(edit, text);
}
}

// QTest runs init and cleanup around each data row, so a row starts on a new shop and may change
// its settings, password and store freely. Form2, DataModule3 and the other globals belong to
// Startup: restart() replaces them, so pointers taken from them before it are stale afterwards.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    // Lies in the test's own folder. init hands the path to libpq through PGPASSFILE, which keeps
    // the password file of the user running the tests out of play.
    QString pgpass() const { return m_shop->path(QStringLiteral("pgpass")); }

    // Opens the window from the menu with edit mode unlocked and runs `inside`
    // on it; the window is closed afterwards unless `inside` closed it.
    static void withWindow(ModalAnswerer& answerer, const std::function<void(SettingsWindow*)>& inside)
    {
        // The dialog handler below acts on the settings window alone and would leave a password
        // prompt unanswered, so edit mode is unlocked beforehand. After restart() there is a new
        // Form2, and this unlocks it again.
        if (!Form2->EditMode)
            QVERIFY(Form2->unlockEditMode(QStringLiteral("123")));
        bool started = false;
        answerer.setDialogHandler([&](QWidget* dialog) {
            auto* window = qobject_cast<SettingsWindow*>(dialog);
            // The handler may be called for other dialogs and again for the same window. The cast
            // is tested first, so a message box does not use up the flag; std::exchange then
            // returns false the first time and true from then on, which schedules `inside` once.
            if (!window || std::exchange(started, true))
                return;
            // The zero timer lets the handler return before `inside` runs in the window's own
            // event loop. With the window as context, the call is dropped if the window is
            // destroyed first. `inside` is captured by reference, so trigger() must not return
            // while the window is still open.
            QTimer::singleShot(0, window, [&inside, window] {
                inside(window);
                // A failed check in `inside` returns from that function alone, so this line is
                // still reached. Without it the modal loop would go on and the test would hang.
                window->close();
            });
        });
        Form2->findChild<QAction*>(QStringLiteral("SettingsMenu"))->trigger();
        // The handler refers to locals of this function, and the answerer outlives them, so it is
        // taken off before returning.
        answerer.setDialogHandler({});
        // Without this, a menu entry that opens nothing would skip the checks in `inside` and the
        // test would pass.
        QVERIFY(started);
    }

    // Reads the configuration as a new start of the program does.
    static void restart()
    {
        // The old windows and data module go before new ones are made. A new Settings object is
        // used instead of the fixture's, so the values come from what was saved and not from an
        // object still in memory.
        Startup::destroyAll();
        const Settings fresh;
        QVERIFY(Startup::createAll(fresh));
        Form1->Timer1->stop();
        Form2->show();
    }

private slots:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        // Set before the program starts, because libpq looks the variable up when it connects.
        qputenv("PGPASSFILE", pgpass().toUtf8());
        QVERIFY(startOnClientsTab(*m_shop));
    }
    void cleanup()
    {
        // The program goes first, while the fixture with its settings and folder still exists; the
        // fixture follows.
        Startup::destroyAll();
        m_shop.reset();
        qunsetenv("PGPASSFILE");
    }

    void onlyTheEditModePasswordOpensTheWindow_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key"); // how the prompt is left: Enter, Escape, or 0 for its OK button
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("refusal");
        // An empty refusal means that no message text is expected. That holds when the window
        // opens and also when Escape leaves the prompt, while Enter on an empty entry counts as a
        // wrong password.
        QTest::newRow("right, OK") << "123" << 0 << true << QString();
        QTest::newRow("right, Enter") << "123" << int(Qt::Key_Return) << true << QString();
        QTest::newRow("wrong") << "124" << 0 << false << wrongPassword;
        QTest::newRow("empty") << "" << int(Qt::Key_Return) << false << wrongPassword;
        // The right password is typed before Escape, so nothing but the way of leaving the prompt
        // can keep the window shut.
        QTest::newRow("right, but Escape") << "123" << int(Qt::Key_Escape) << false << QString();
    }
    void onlyTheEditModePasswordOpensTheWindow()
    {
        QFETCH(QString, entry);
        QFETCH(int, key);
        QFETCH(bool, opens);
        QFETCH(QString, refusal);
        QVERIFY(!Form2->EditMode);
        ModalAnswerer answerer;
        // Each window once; the prompt and the window may share an address one after the other.
        std::set<QString> handled;
        bool opened = false;
        answerer.setDialogHandler([&](QWidget* dialog) {
            if (!handled.insert(dialog->objectName()).second)
                return;
            if (auto* prompt = qobject_cast<SettingsWindowPassword*>(dialog)) {
                // Typing is put off until the prompt runs its event loop. A key of 0 counts as
                // false and takes the OK button; the other rows send their key to the password
                // field.
                QTimer::singleShot(0, prompt, [prompt, entry, key] {
                    typeText(prompt->LabeledEdit1, entry);
                    if (key)
                        QTest::keyClick(prompt->LabeledEdit1, Qt::Key(key));
                    else
                        QTest::mouseClick(prompt->OkButton, Qt::LeftButton);
                });
            } else if (qobject_cast<SettingsWindow*>(dialog)) {
                opened = true;
                QTimer::singleShot(0, dialog, &QWidget::close);
            }
        });
        Form2->findChild<QAction*>(QStringLiteral("SettingsMenu"))->trigger();
        // trigger() has returned by now, so both dialogs are done. For the row "wrong", 124 is
        // typed and OK clicked, `opened` stays false and the last message is the refusal.
        QCOMPARE(opened, opens);
        QCOMPARE(answerer.lastText(), refusal);
        // Opening the settings does not unlock edit mode on the main window.
        QVERIFY(!Form2->EditMode);
    }

    // Alt and a label's underlined letter lead into its field, also beside a chooser button.
    void everyMnemonicLeadsIntoItsField_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("field");
        // The letters must differ from one another: Qt treats a shortcut shared by two widgets as
        // ambiguous and activates neither outright. The second value is the object name of the
        // widget that must get the focus, and it also names the row.
        const std::pair<const char*, const char*> rows[] = {
            {"А", "ShopWebAddressEdit"}, {"У", "BrowserPresetsEdit"},  {"Ф", "WorkOrderEdit"},      {"И", "GamesRootEdit"},
            {"П", "BackupFolderEdit"},   {"Х", "BackupKeepEdit"},      {"Н", "NewPasswordEdit"},    {"Р", "NewPasswordAgainEdit"},
            {"М", "WorkstationEdit"},    {"К", "FileStoreRadio"},      {"Г", "StoreFileEdit"},      {"В", "CarFolderEdit"},
            {"Е", "ServerStoreRadio"},   {"С", "HostEdit"},            {"Т", "PortEdit"},           {"Б", "DatabaseEdit"},
            {"Л", "UserEdit"},           {"О", "ServerPasswordEdit"},
        };
        for (const auto& [letter, field] : rows)
            QTest::newRow(field) << QString::fromUtf8(letter) << QString::fromLatin1(field);
    }
    void everyMnemonicLeadsIntoItsField()
    {
        QFETCH(QString, letter);
        QFETCH(QString, field);
        ModalAnswerer answerer;
        withWindow(answerer, [&](SettingsWindow* w) {
            // Every field takes the focus: the store's other half is enabled for its letters.
            for (QWidget* e : w->findChildren<QWidget*>())
                e->setEnabled(true);
            // Cancel is not in the table, so a letter that does nothing leaves the focus on it and
            // the row fails. Starting in one of the fields could let that field's row pass without
            // its shortcut.
            w->CancelButton->setFocus();
            // keyClick takes Latin-1 keys only; a Cyrillic key goes with its text.
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(letter.at(0).unicode()), letter.toLower(), Qt::AltModifier);
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), field);
        });
    }

    // Escape closes the window as Cancel does: nothing of what was typed is written.
    void escapeClosesTheWindowAndWritesNothing()
    {
        const QByteArray before = contents(m_shop->settings->path());
        ModalAnswerer answerer;
        withWindow(answerer, [&](SettingsWindow* w) {
            // The address and the two equal passwords are values that OK would accept, so if the
            // file stays unchanged it is Escape that kept them out.
            setText(w->ShopWebAddressEdit, QStringLiteral("changed.example"));
            typeText(w->NewPasswordEdit, QStringLiteral("456"));
            typeText(w->NewPasswordAgainEdit, QStringLiteral("456"));
            QTest::keyClick(w->ShopWebAddressEdit, Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(contents(m_shop->settings->path()), before);
    }

    // Every value the window edits comes back in a new start; what the
    // program can take at once it has taken before the restart, and the keys
    // the window does not edit stay as they were.
    void theChangesAreReadBackAfterARestart()
    {
        // A usable work order is needed, as the window refuses a missing or broken one. The
        // Cyrillic file name also has to survive the way into the configuration and back.
        const QString workOrder = m_shop->path(QStringLiteral("Наряд.rav"));
        QVERIFY(QFile::copy(QStringLiteral(KOLVATUR_WORK_ORDER_TEMPLATE), workOrder));
        // Stands for the keys the window does not edit. sync() puts it into the file first, so
        // that saving from the window has something to preserve.
        m_shop->settings->setValue(QStringLiteral("Games/N9"), QStringLiteral("snake/own-vrendik"));
        m_shop->settings->sync();
        const QString games = m_shop->path(QStringLiteral("игры"));
        const QString backups = m_shop->path(QStringLiteral("копии"));
        ModalAnswerer answerer;
        withWindow(answerer, [&](SettingsWindow* w) {
            setText(w->ShopWebAddressEdit, QStringLiteral("zapchasti.example"));
            // Four lines, two of them empty and one with spaces around it, must come out as two
            // presets: empty lines are dropped and the rest trimmed.
            w->BrowserPresetsEdit->setPlainText(QStringLiteral("http://a.example\n\n  http://b.example  \n"));
            setText(w->WorkOrderEdit, workOrder);
            setText(w->GamesRootEdit, games);
            setText(w->BackupFolderEdit, backups);
            setText(w->BackupKeepEdit, QStringLiteral("5"));
            setText(w->WorkstationEdit, QStringLiteral("КАССА-2"));
            QTest::keyClick(w->WorkstationEdit, Qt::Key_Return); // Enter is OK
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("Настройки сохранены.")), qPrintable(answerer.lastText()));
        // The three settings must follow the colon directly and in this order, so another setting
        // named before or between them fails the check.
        QVERIFY2(answerer.lastText().contains(QStringLiteral("после перезапуска программы: папка резервных копий, число хранимых копий, имя рабочего места")),
                 qPrintable(answerer.lastText()));

        // Taken at once by the running program.
        QCOMPARE(Form7->Label2->text(), QStringLiteral("zapchasti.example"));
        // The whole list is compared, so presets from before the change must be gone from the box,
        // not just joined by the new ones.
        QStringList presets;
        for (int i = 0; i < Form9->ComboBox1->count(); ++i)
            presets << Form9->ComboBox1->itemText(i);
        QCOMPARE(presets, QStringList({QStringLiteral("http://a.example"), QStringLiteral("http://b.example")}));
        QCOMPARE(Form2->RvProject1->projectFile(), workOrder);

        restart();
        const Settings s;
        QCOMPARE(s.value(Settings::ShopWebAddress), QStringLiteral("zapchasti.example"));
        QCOMPARE(s.list(Settings::BrowserPresets), presets);
        QCOMPARE(s.value(Settings::ReportProjectFile), workOrder);
        QCOMPARE(s.value(Settings::GamesRoot), games);
        QCOMPARE(s.value(Settings::AutoBackupFolder), backups);
        QCOMPARE(s.value(Settings::AutoBackupKeep), QStringLiteral("5"));
        QCOMPARE(shopStoreParams(s).workstation, QStringLiteral("КАССА-2"));
        QCOMPARE(s.value(QStringLiteral("Games/N9")), QStringLiteral("snake/own-vrendik"));
        // The password fields were left empty when OK was given, so the old password must still
        // match the stored hash.
        QVERIFY(PasswordHash::verify(s.value(Settings::EditModePassword), QStringLiteral("123")));
        QCOMPARE(Form7->Label2->text(), QStringLiteral("zapchasti.example"));
        QCOMPARE(Form2->RvProject1->projectFile(), workOrder);
        // And the window shows them again.
        withWindow(answerer, [&](SettingsWindow* w) {
            QCOMPARE(w->WorkstationEdit->text(), QStringLiteral("КАССА-2"));
            QCOMPARE(w->BrowserPresetsEdit->toPlainText(), QStringLiteral("http://a.example\nhttp://b.example"));
            QCOMPARE(w->BackupKeepEdit->text(), QStringLiteral("5"));
        });
    }

    void aRefusedValueWritesNothing_data()
    {
        // Each row spoils one field. Sixty-one characters is one more than the longest name
        // allowed, and 0 is a number but not a count of copies to keep. A folder exists as a path
        // yet cannot be opened as a work order.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // %1: the test's folder
        QTest::addColumn<QString>("refusal"); // %1: the test's folder
        QTest::newRow("missing work order") << "WorkOrderEdit" << "%1/нет.rav" << "%1/нет.rav";
        QTest::newRow("broken work order") << "WorkOrderEdit" << "%1/broken.rav" << "%1/broken.rav";
        QTest::newRow("folder as work order") << "WorkOrderEdit" << "%1" << "Файл наряд-заказа %1 не открывается";
        QTest::newRow("workstation of 61 characters") << "WorkstationEdit" << QString(61, QLatin1Char('K'))
                                                      << "не больше 60 знаков";
        QTest::newRow("no count to keep") << "BackupKeepEdit" << "0" << "\"0\"";
        QTest::newRow("store file not given") << "StoreFileEdit" << "" << "Укажите файл хранилища";
    }
    void aRefusedValueWritesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        // absolutePath() gives the folder without a trailing slash, so "%1/нет.rav" becomes a path
        // with a single slash, in the form the message is expected to show.
        const QString dir = QDir(m_shop->path(QString())).absolutePath();
        // arg() is called only where there is a %1 to fill; on a text without a marker Qt prints a
        // warning about a missing argument.
        value = value.contains(QLatin1String("%1")) ? value.arg(dir) : value;
        refusal = refusal.contains(QLatin1String("%1")) ? refusal.arg(dir) : refusal;
        // Readable, but the lines section is opened and not closed, so the refusal has to come
        // from looking at the contents and not just from opening the file.
        write(m_shop->path(QStringLiteral("broken.rav")), "<html>{{#lines}}<p>{{description}}</p></html>");
        const QByteArray before = contents(m_shop->settings->path());
        ModalAnswerer answerer;
        withWindow(answerer, [&](SettingsWindow* w) {
            // The store file counts only when the file store is chosen, and on the server backend
            // the window opens with the other half selected.
            if (field == QLatin1String("StoreFileEdit"))
                w->FileStoreRadio->setChecked(true);
            // An acceptable change goes along with the refused one. Its absence from the file and
            // from Form7 afterwards shows that saving is all or nothing.
            setText(w->ShopWebAddressEdit, QStringLiteral("changed.example"));
            auto* edit = w->findChild<QLineEdit*>(field);
            QVERIFY(edit);
            setText(edit, value);
            QTest::mouseClick(w->OkButton, Qt::LeftButton);
            // Still open, with what was typed.
            QVERIFY(w->isVisible());
            QCOMPARE(edit->text(), value);
            QCOMPARE(w->ShopWebAddressEdit->text(), QStringLiteral("changed.example"));
        });
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().contains(refusal), qPrintable(answerer.lastText()));
        QCOMPARE(contents(m_shop->settings->path()), before);
        QVERIFY(Form7->Label2->text() != QStringLiteral("changed.example"));
    }

    // A server login the server refuses names the server's words, from the
    // check button and from OK, and neither the configuration nor the
    // password file is touched.
    void aWrongServerLoginNamesTheProblemAndWritesNothing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("checkButton");
        QTest::addColumn<QString>("words");
        // The same three faults go through both buttons, six rows in all. An empty host stands for
        // the test's own server, while an empty port is typed as it is. The first two rows fail
        // while connecting, before a password matters.
        for (const bool button : {false, true}) {
            const QByteArray way = button ? "check button: " : "OK: ";
            QTest::newRow(way + "no server there") << "127.0.0.2" << "" << "" << button << "Connection refused";
            QTest::newRow(way + "wrong port") << "" << "1" << "" << button << "port 1 failed";
            QTest::newRow(way + "wrong password") << "" << "" << "not-the-password" << button << "password authentication failed";
        }
    }
    void aWrongServerLoginNamesTheProblemAndWritesNothing()
    {
        if (!TestBackend::onServer())
            QSKIP("needs the test's PostgreSQL server");
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(bool, checkButton);
        QFETCH(QString, words);
        if (host.isEmpty())
            host = qEnvironmentVariable("PGHOST");
        const QByteArray before = contents(m_shop->settings->path());
        ModalAnswerer answerer;
        withWindow(answerer, [&](SettingsWindow* w) {
            // The program runs on the server here, so the window must open with that half chosen;
            // the host, port and password typed next belong to it.
            QVERIFY(w->ServerStoreRadio->isChecked());
            setText(w->HostEdit, host);
            setText(w->PortEdit, port);
            setText(w->ServerPasswordEdit, password);
            // Both ways must try the login and leave the window open for a correction. For OK this
            // means connecting before anything is written.
            QTest::mouseClick(checkButton ? w->CheckConnectionButton : w->OkButton, Qt::LeftButton);
            QVERIFY(w->isVisible());
        });
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("Нет соединения с сервером: ")), qPrintable(answerer.lastText()));
        QVERIFY2(answerer.lastText().contains(words), qPrintable(answerer.lastText()));
        QCOMPARE(contents(m_shop->settings->path()), before);
        // Asks for existence, since contents() could not tell a missing file from an empty one. A
        // password the server refused must not leave a file behind.
        QVERIFY(!QFile::exists(pgpass()));
    }

    // A new store is made where the window names it, and the program moves
    // there at its next start only: on a server a new database, keeping the
    // typed password in the password file (0600) and never in the configuration.
    void aNewStoreIsMadeAndUsedFromTheNextStart()
    {
        const QString before = DataModule3->ADOConnection1->location();
        QString expected;
        ModalAnswerer answerer;
        withWindow(answerer, [&](SettingsWindow* w) {
            if (TestBackend::onServer()) {
                // Derived from the name in the field, so a database "shop" gives "shop_moved": a
                // name next to the test's own database, not yet in use by the running program.
                const QString database = QStringLiteral("%1_moved").arg(w->DatabaseEdit->text());
                setText(w->DatabaseEdit, database);
                // Where PGPASSWORD is not set a placeholder is typed, so that there is still a
                // password to be kept in the file and looked for in the configuration.
                setText(w->ServerPasswordEdit, qEnvironmentVariable("PGPASSWORD", QStringLiteral("unused")));
                expected = database;
            } else {
                w->FileStoreRadio->setChecked(true);
                // The test does not make the folder "new" itself, so the store's folder has to
                // come from saving or from the next start.
                expected = m_shop->path(QStringLiteral("new/shop.sqlite"));
                setText(w->StoreFileEdit, expected);
                setText(w->CarFolderEdit, m_shop->path(QStringLiteral("new/kolvatur")));
            }
            QTest::mouseClick(w->OkButton, Qt::LeftButton);
            QVERIFY(!w->isVisible());
        });
        QVERIFY2(answerer.lastText().contains(QStringLiteral("после перезапуска программы: хранилище")), qPrintable(answerer.lastText()));
        // The running program must stay on its old store after OK; a switch in mid-session would
        // show here, before restart() makes it legitimate.
        QCOMPARE(DataModule3->ADOConnection1->location(), before);
        restart();
        QVERIFY2(DataModule3->ADOConnection1->location().contains(expected), qPrintable(DataModule3->ADOConnection1->location()));
        QVERIFY(DataModule3->ADOConnection1->location() != before);
        QCOMPARE(DataModule3->ADOQuery1->recordCount(), 0); // a new, empty shop
        if (TestBackend::onServer()) {
            const QString password = qEnvironmentVariable("PGPASSWORD", QStringLiteral("unused"));
            QVERIFY(!contents(Settings().path()).contains(password.toUtf8()));
            // A line of the password file reads host:port:database:user:password, so the colons on
            // both sides make the database field match as a whole and not as part of a longer
            // name.
            QVERIFY(contents(pgpass()).contains((":" + expected + ":").toUtf8()));
            // Only the rights of group and others are compared, because the owner's bits are
            // expected to be set. libpq ignores a password file that group or others can access,
            // so a wider mode would lose the stored password.
            const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            QCOMPARE(QFile::permissions(pgpass()) & others, QFileDevice::Permissions());
        }
    }

    void theNewPasswordIsAskedTwiceAndOnlyItsHashIsStored_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("unlocking"); // the password that opens edit mode afterwards
        // Just this row changes the password. In the others "123" must go on working, because the
        // entries differ or because both are empty, which means no change was asked for.
        QTest::newRow("the same twice") << "Пароль-7" << "Пароль-7" << "Пароль-7";
        QTest::newRow("different") << "Пароль-7" << "Пароль-8" << "123";
        QTest::newRow("once only") << "Пароль-7" << "" << "123";
        QTest::newRow("none: unchanged") << "" << "" << "123";
    }
    void theNewPasswordIsAskedTwiceAndOnlyItsHashIsStored()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, unlocking);
        const QByteArray before = contents(m_shop->settings->path());
        ModalAnswerer answerer;
        withWindow(answerer, [&](SettingsWindow* w) {
            typeText(w->NewPasswordEdit, first);
            typeText(w->NewPasswordAgainEdit, second);
            QTest::mouseClick(w->OkButton, Qt::LeftButton);
            // Equal entries close the window, two empty ones included. Different ones keep it
            // open, and withWindow then closes it without saving.
            QCOMPARE(w->isVisible(), first != second);
        });
        if (first != second) {
            QVERIFY2(answerer.lastText().contains(QStringLiteral("не совпадают")), qPrintable(answerer.lastText()));
            QCOMPARE(contents(m_shop->settings->path()), before);
        }
        const QByteArray after = contents(m_shop->settings->path());
        // An empty byte array is contained in any other, so the row without a new password would
        // fail this check.
        if (!first.isEmpty())
            QVERIFY(!after.contains(first.toUtf8()));
        restart();
        const QString hash = Settings().value(Settings::EditModePassword);
        QVERIFY(PasswordHash::isHash(hash));
        QVERIFY(PasswordHash::verify(hash, unlocking));
        // After a real change the old password must stop matching; in the other rows it is the one
        // that has to match.
        if (unlocking != QLatin1String("123"))
            QVERIFY(!PasswordHash::verify(hash, QStringLiteral("123")));
    }
};

// The moc file is included after the class because Q_OBJECT stands in a .cpp file: the generated
// code needs the full class definition above it.
KOLVATUR_TEST_MAIN(SettingsWindowTest)
#include "tst_settings_window.moc"
