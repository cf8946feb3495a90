// The first start without a configuration opens the first-start dialog: a new
// shop or the demo on this computer ends in the main window on the stores it
// made; Cancel, a refusal or a failure writes nothing at all.
#include "DemoSetup.h"
#include "FirstStartRun.h"
#include "KolvaturTestMain.h"
#include "PasswordHash.h"
#include "PictureButton.h"
#include "Unit1.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

// Drives the first start end to end, each data row in a scratch home of its own. A test hands
// FirstStartRun a lambda that plays the user: it gets the open dialog and a number that is 0 the
// first time and higher when the dialog is still open after a refusal. run() then gives the exit
// code, and the test compares the recorded message boxes, the main window's stores and the files
// left in the home. The lambdas capture locals by reference, so those must outlive run().
class FirstStartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    // Only a path: nothing here makes the folder, so a home that stays empty proves that the
    // program made nothing either.
    QString configFolder() const { return m_home->filePath(QStringLiteral("config")); }
    QString dataFolder() const { return m_home->filePath(QStringLiteral("data")); }

    // Real key events, one per character. keyClicks takes Latin-1 only, so callers pass plain
    // ASCII; the row with a Cyrillic password uses setText instead.
    static void typePasswords(FirstStartDialog* dialog, const QString& first, const QString& again)
    {
        QTest::keyClicks(dialog->PasswordEdit, first);
        QTest::keyClicks(dialog->PasswordAgainEdit, again);
    }

private slots:
    // Runs before every data row. The environment outlasts a row, so it must be set again before
    // any Settings is built, or the paths would still point into the previous row's deleted home.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", m_home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", configFolder().toUtf8());
        qputenv("XDG_DATA_HOME", dataFolder().toUtf8());
    }
    // Runs after failed rows too; destroying the QTemporaryDir deletes the home with all that the
    // row wrote.
    void cleanup() { m_home.reset(); }

    void eachLocalChoiceEndsInTheMainWindowOnTheStoresItMade_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("byEnter"); // OK by Enter in the last entry, or by its button
        QTest::addColumn<QString>("password");
        // Clients expected in the finished store: none in a new shop, 6 in the demo.
        QTest::addColumn<int>("clients");
        QTest::newRow("new shop, OK button") << "NewShopChoice" << false << "kassa-77" << 0;
        // A password with Cyrillic letters and a space must survive hashing and verifying as well.
        QTest::newRow("new shop, Enter") << "NewShopChoice" << true << "Пароль 1" << 0;
        // This password is never typed; the row uses it only to check the stored hash.
        QTest::newRow("demo shop") << "DemoChoice" << false << QString(DemoSetup::demoEditPassword) << 6;
    }

    void eachLocalChoiceEndsInTheMainWindowOnTheStoresItMade()
    {
        QFETCH(QString, choice);
        QFETCH(bool, byEnter);
        QFETCH(QString, password);
        QFETCH(int, clients);
        const Settings settings;
        QVERIFY(!settings.exists());
        FirstStartRun start([&](FirstStartDialog* dialog, int) {
            dialog->findChild<QRadioButton*>(choice)->click();
            if (choice != QLatin1String("DemoChoice")) {
                dialog->PasswordEdit->setText(password);
                dialog->PasswordAgainEdit->setText(password);
            }
            // Enter goes to the second password entry, so it has to reach the dialog's OK from
            // there.
            if (byEnter)
                QTest::keyClick(dialog->PasswordAgainEdit, Qt::Key_Return);
            else
                QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        });
        QCOMPARE(start.run(settings), 0);
        QVERIFY2(start.answerer.count() == 0, qPrintable(start.answerer.texts().join('\n')));
        QVERIFY(start.mainWindow.shown);
        const QDir data(QDir(dataFolder()).filePath(QStringLiteral("Kolvatur")));
        QCOMPARE(start.mainWindow.shopStore, QDir::toNativeSeparators(data.filePath(QStringLiteral("shop.sqlite"))));
        QCOMPARE(start.mainWindow.carStore, QDir::toNativeSeparators(data.filePath(QStringLiteral("kolvatur/kolvaturParadox.db"))));
        QCOMPARE(start.mainWindow.clients, clients);

        // A second Settings, built after the run, because the first one was made while no
        // configuration existed.
        const Settings written;
        QVERIFY(written.exists());
        const QString hash = written.value(QLatin1String(Settings::EditModePassword));
        QVERIFY2(PasswordHash::verify(hash, password), qPrintable(hash));
        QFile ini(written.path());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The whole file is searched, not just one key, so a plain kassa-77 stored under some
        // other name would fail as well.
        QVERIFY(!QString::fromUtf8(ini.readAll()).contains(password));
        // Nothing but the configuration itself is left in its folder.
        QCOMPARE(QDir(QFileInfo(written.path()).absolutePath()).entryList(QDir::Files | QDir::Hidden), {QStringLiteral("Kolvatur.ini")});
    }

    void cancelWritesNothingAndEndsWithExitCodeZero_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("new shop, Cancel button") << "NewShopChoice" << false;
        QTest::newRow("demo, Escape") << "DemoChoice" << true;
        QTest::newRow("server, Escape") << "ServerChoice" << true;
    }

    void cancelWritesNothingAndEndsWithExitCodeZero()
    {
        QFETCH(QString, choice);
        QFETCH(bool, byEscape);
        FirstStartRun start([&](FirstStartDialog* dialog, int) {
            dialog->findChild<QRadioButton*>(choice)->click();
            typePasswords(dialog, QStringLiteral("abc"), QStringLiteral("abc"));
            // Escape is sent to the entry, not the dialog: a line edit leaves that key unhandled,
            // and it passes up to QDialog, which rejects.
            if (byEscape)
                QTest::keyClick(dialog->PasswordEdit, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
        });
        QCOMPARE(start.run(Settings()), 0);
        // Handed over once means the first Cancel or Escape closed the dialog, although passwords
        // had been typed.
        QCOMPARE(start.timesHanded(), 1);
        QVERIFY(!start.mainWindow.shown);
        QVERIFY(!Form1);
        QVERIFY(!DataModule3);
        // An empty list rules out even an empty configuration or data folder.
        QCOMPARE(everythingIn(m_home->path()), QStringList());
    }

    // Each refusal names what to correct and keeps the dialog open; cancelled then, nothing was written.
    void refusedPasswordsWriteNothing_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("words");
        QTest::newRow("mismatched") << "kassa1" << "kassa2" << "не совпадают";
        // An empty second entry counts as a mismatch, not as a missing password.
        QTest::newRow("second one empty") << "kassa1" << "" << "не совпадают";
        // Two empty entries do match each other, so comparing them is not enough to refuse this
        // case.
        QTest::newRow("both empty") << "" << "" << "Введите пароль режима изменения";
    }

    void refusedPasswordsWriteNothing()
    {
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(QString, words);
        FirstStartRun start([&](FirstStartDialog* dialog, int handed) {
            if (handed == 0) {
                typePasswords(dialog, first, again);
                QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
            } else {
                dialog->reject();
            }
        });
        QCOMPARE(start.run(Settings()), 0);
        // The second handing over shows that the dialog stayed open after the refusal; the lambda
        // then rejects it, which ends the run with 0.
        QCOMPARE(start.timesHanded(), 2);
        QCOMPARE(start.answerer.count(), 1);
        QVERIFY2(start.answerer.lastText().contains(words), qPrintable(start.answerer.lastText()));
        QCOMPARE(everythingIn(m_home->path()), QStringList());
    }

    // A folder that cannot be made stops the setup with its name; what was
    // made before it (the staged configuration, its folder) is gone again,
    // and a second try once it is cleared succeeds.
    void failureNamesTheFolderWritesNothingAndLeavesTheDialogOpen_data()
    {
        QTest::addColumn<QString>("blocked"); // a file where the folder should be
        QTest::newRow("configuration folder") << "config";
        QTest::newRow("data folder") << "data";
    }

    void failureNamesTheFolderWritesNothingAndLeavesTheDialogOpen()
    {
        QFETCH(QString, blocked);
        const QString blocker = m_home->filePath(blocked);
        QFile file(blocker);
        // A plain file under the folder's name makes creating the folder fail whatever the user's
        // rights, which a read-only parent would not do for root.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QStringList afterFailure;
        FirstStartRun start([&](FirstStartDialog* dialog, int handed) {
            if (handed == 0) {
                typePasswords(dialog, QStringLiteral("kassa"), QStringLiteral("kassa"));
            } else {
                // The listing must come before the blocker is removed, since the check below
                // expects the blocker as the only thing left.
                afterFailure = everythingIn(m_home->path());
                QFile::remove(blocker);
            }
            // Pressed on both passes. The second pass types nothing, so it succeeds only if the
            // entries kept their passwords after the failure.
            QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        });
        QCOMPARE(start.run(Settings()), 0);
        QCOMPARE(start.answerer.count(), 1);
        QVERIFY2(start.answerer.lastText().contains(blocker), qPrintable(start.answerer.lastText()));
        QCOMPARE(afterFailure, QStringList{blocker});
        QCOMPARE(start.timesHanded(), 2);
        QVERIFY(start.mainWindow.shown);
        // No choice was clicked, so zero clients also shows that the dialog opens on the new shop;
        // the demo would give 6.
        QCOMPARE(start.mainWindow.clients, 0);
    }

    // Stores in the data folder that hold rows are a real shop: the demo is
    // refused without touching them, and no configuration is written.
    void demoOverAShopWithDataIsRefusedAndTheStoresStay()
    {
        const QString earlierConfig = m_home->filePath(QStringLiteral("earlier.ini"));
        const QString stores = QDir(dataFolder()).filePath(QStringLiteral("Kolvatur"));
        FirstStartChoice demo;
        demo.store = FirstStartChoice::Store::Demo;
        // Makes real demo stores without a dialog. Its configuration goes to a separate file,
        // removed next, so the run below still counts as a first start.
        FirstStartSetup(earlierConfig, stores).run(demo);
        QVERIFY(QFile::remove(earlierConfig));
        const QString shopFile = QDir(stores).filePath(QStringLiteral("shop.sqlite"));
        const QFileInfo before(shopFile);
        // QFileInfo caches what it reads, and asking for the size here makes it read before the
        // run. The checks at the end use new objects to see the file as it is then.
        QVERIFY(before.size() > 0);

        FirstStartRun start([&](FirstStartDialog* dialog, int handed) {
            if (handed > 0) {
                dialog->reject();
                return;
            }
            dialog->DemoChoice->click();
            QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
        });
        QCOMPARE(start.run(Settings()), 0);
        QCOMPARE(start.answerer.count(), 1);
        QVERIFY2(start.answerer.lastText().contains(QStringLiteral("already hold data")), qPrintable(start.answerer.lastText()));
        QVERIFY(!Settings().exists());
        QVERIFY(!QFileInfo::exists(configFolder()));
        QCOMPARE(QFileInfo(shopFile).size(), before.size());
        // An unchanged time as well as size catches stores rewritten with the same content.
        QCOMPARE(QFileInfo(shopFile).lastModified(), before.lastModified());
    }

    // The demo keeps its own password and says so; no entry asks for one.
    void demoChoiceNamesItsPassword()
    {
        FirstStartDialog dialog(FirstStartSetup(Settings().path(), dataFolder()));
        // Without show() every isVisible() below would be false, whichever choice is selected.
        dialog.show();
        dialog.DemoChoice->click();
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("DemoPasswordNote"));
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QLatin1String(DemoSetup::demoEditPassword)), qPrintable(note->text()));
        QVERIFY(!dialog.PasswordEdit->isVisible());
        // Going back to the new shop checks that the switch works both ways, not just from the
        // opening state.
        dialog.NewShopChoice->click();
        QVERIFY(dialog.PasswordEdit->isVisible());
        QVERIFY(!note->isVisible());
    }

    // The dialog fits a 1366x768 desktop, and every entry has a label whose mnemonic reaches it.
    void dialogFitsTheSmallDesktopAndEveryEntryHasItsMnemonic()
    {
        FirstStartDialog dialog(FirstStartSetup(Settings().path(), dataFolder()));
        dialog.ServerChoice->click();
        dialog.show();
        QVERIFY(dialog.frameGeometry().width() <= 1366);
        QVERIFY(dialog.frameGeometry().height() <= 768 - 40); // a panel takes a row of the screen
        QStringList mnemonics;
        // findChildren also returns hidden widgets, so the entries of every choice are checked,
        // not just those on screen.
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            QLabel* label = nullptr;
            for (QLabel* l : dialog.findChildren<QLabel*>())
                if (l->buddy() == edit)
                    label = l;
            QVERIFY2(label, qPrintable(edit->objectName()));
            const qsizetype amp = label->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0, qPrintable(label->text()));
            // The letter after the ampersand: "&Name" has it at 0, so mid(1, 1) gives "N", kept as
            // "n" because mnemonics ignore case.
            mnemonics << label->text().mid(amp + 1, 1).toLower();
        }
        for (QRadioButton* choice : dialog.findChildren<QRadioButton*>()) {
            const qsizetype amp = choice->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0, qPrintable(choice->text()));
            mnemonics << choice->text().mid(amp + 1, 1).toLower();
        }
        // The set drops repeats: letters a, b, a leave 2 against 3 and fail, since a shared
        // mnemonic would not reach one widget directly.
        QCOMPARE(QSet<QString>(mnemonics.begin(), mnemonics.end()).size(), mnemonics.size());
    }
};

// Used in place of QTEST_MAIN so that the dialog and main window run under KolvaturApplication.
KOLVATUR_TEST_MAIN(FirstStartTest)
#include "tst_first_start.moc"
