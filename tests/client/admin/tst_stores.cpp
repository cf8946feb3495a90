// Stores are made by the administrator, never by the program: "kolvatur-admin
// init" creates empty stores at the configured places, keeps existing ones as
// they are, and the program opens what it made. Closing the program writes the
// changes still pending, and one that cannot be written keeps it open.
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "StoreAdmin.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWindow>

// Follows the shop's stores from their creation to the closing of the program. The creation tests
// write a configuration, make or fill the stores with the admin code, mainly as a separate
// process, and then open them here through TDataModule3 to compare the row counts. The closing
// tests build all the forms with Startup::createAll, leave a change pending in ADOQuery1 and try
// to leave the program. As the forms and DataModule3 are globals, each closing test ends with
// Startup::destroyAll.
class StoresTest : public QObject {
    Q_OBJECT

private:
    // Leaves the program the way the row names: the window manager's close of
    // a window (the title bar, Alt+F4), a Выход button or the menu item.
    void leaveBy(const QString& way)
    {
        // `way` is "Form1", "Form2" or the object name of a child of Form2. Buttons are looked up
        // first; a name such as "N18" finds none and is then taken as a menu action.
        if (way == QLatin1String("Form2") || way == QLatin1String("Form1")) {
            // The cast gives both branches of the choice one type, as the two forms are of
            // different classes.
            QWidget* window = way == QLatin1String("Form2") ? static_cast<QWidget*>(Form2) : Form1;
            window->show(); // the splash can be closed only while it shows (Заставка)
            // Closing the native window takes the path of a close by the window manager; the
            // handle is there only once the window has been created, which show() sees to.
            window->windowHandle()->close();
        } else if (auto* button = Form2->findChild<QAbstractButton*>(way)) {
            button->click();
        } else {
            Form2->findChild<QAction*>(way)->trigger();
        }
    }

    // A configuration of file stores in `folder` of `dir`; returns its configuration home.
    static QString writeConfig(const QTemporaryDir& dir, const QString& folder)
    {
        const QString config = dir.filePath(QStringLiteral("config"));
        Settings settings(config + QStringLiteral("/Kolvatur/Kolvatur.ini"));
        settings.setValue(Settings::DatabaseDriver, QStringLiteral("QSQLITE"));
        // Only the paths are written. The folder itself is not made here, which leaves that to the
        // command under test.
        settings.setValue(Settings::DatabaseFile, dir.filePath(folder + QStringLiteral("/shop.sqlite")));
        settings.setValue(Settings::CarStoreFolder, dir.filePath(folder + QStringLiteral("/cars")));
        settings.sync();
        return config;
    }

    // Runs the real admin command with the configuration folder of `configHome`.
    static QProcess* runAdmin(const QStringList& args, const QString& configHome)
    {
        // The caller owns the process returned and can still read its exit code and output, which
        // stay buffered after it has finished.
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(KOLVATUR_ADMIN), args);
        p->waitForFinished(30000);
        return p;
    }

    static int count(Connection* c, const QString& table)
    {
        Dataset probe(QStringLiteral("probe"), c);
        // A table name cannot be a bound parameter, so it is joined into the statement.
        probe.setSql({QStringLiteral("select count(*) from ") + table});
        probe.open();
        return probe.value(0).toInt();
    }

    // The rows in every table of both stores, by store and table.
    static QMap<QString, int> rowCounts(TDataModule3& dm)
    {
        QMap<QString, int> counts;
        // The tables come from each store's schema, so a table added there is counted without a
        // change here.
        for (Connection* store : {dm.ADOConnection1, dm.kolvatur})
            for (const TableSpec& table : store->schema().tables())
                counts[store->name() + QLatin1Char('.') + table.name] = count(store, table.name);
        return counts;
    }

private slots:
    void initCreatesEmptyStoresThatTheProgramOpens()
    {
        QTemporaryDir dir;
        // The folder does not exist yet and has a space in its name, so init must both create it
        // and cope with such a path.
        const QString config = writeConfig(dir, QStringLiteral("new shop"));
        std::unique_ptr<QProcess> admin(runAdmin({QStringLiteral("init")}, config));
        QCOMPARE(admin->exitCode(), 0);
        QVERIFY(admin->readAllStandardOutput().contains("Store ready"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("new shop/shop.sqlite"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("new shop/cars/kolvaturParadox.db"))));

        Settings settings(config + QStringLiteral("/Kolvatur/Kolvatur.ini"));
        TDataModule3 dm(settings);
        // The constructor alone has to open the datasets; nothing in between opens them.
        QVERIFY(dm.ADOQuery1->active());
        QCOMPARE(dm.ADOQuery1->recordCount(), 0);
        QVERIFY(dm.Table1->active());
    }

    void initWithoutConfigurationSaysSoAndCreatesNothing()
    {
        QTemporaryDir dir;
        // The empty temporary folder serves as the configuration home, so the command finds no ini
        // file there.
        std::unique_ptr<QProcess> admin(runAdmin({QStringLiteral("init")}, dir.path()));
        QCOMPARE(admin->exitCode(), 1);
        QVERIFY(admin->readAllStandardError().contains("there is no configuration"));
        // Nothing at all may appear in the folder, not even a new configuration.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void initKeepsTheRowsOfExistingStores()
    {
        ShopFixture shop;
        int clients = 0;
        {
            // The inner scope closes the stores again before createStores works on them.
            TDataModule3 dm(*shop.settings);
            clients = dm.ADOQuery1->recordCount();
        }
        // Without any clients the comparison below would hold for emptied stores too.
        QVERIFY(clients > 0);
        StoreAdmin::createStores(*shop.settings);
        TDataModule3 dm(*shop.settings);
        QCOMPARE(dm.ADOQuery1->recordCount(), clients);
        QVERIFY(count(dm.kolvatur, QStringLiteral("kolvaturParadox")) > 0);
    }

    // A shop made with init that holds anything at all is a real one: init-demo
    // leaves both its stores as they are and says so. Only a shop with every
    // table of both stores empty gets the demo data.
    void initDemoFillsOnlyAShopWhereEveryTableIsEmpty_data()
    {
        // `row` is the one statement run on the empty shop, or empty for none. The rows touch
        // different tables in both stores, so a check of the clients alone would not pass them
        // all.
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("filled");
        QTest::newRow("nothing anywhere") << QString() << true;
        QTest::newRow("one real client, no cars yet")
            << QStringLiteral("insert into customer (Name, Lmane, Phone) values ('Анна', 'Котова', '5550101')") << false;
        QTest::newRow("one car, no clients")
            << QStringLiteral("insert into kolvaturParadox (Model, Vin, IdCust) values ('Нива', 'XTA21214071234567', 7)") << false;
        QTest::newRow("one line of a current order")
            << QStringLiteral("insert into orderNow (idcust, Firm, number, description, Kol, cena) values (3, 'Бош', '0986', 'Фильтр', 1, 450)")
            << false;
        QTest::newRow("the shop's details only")
            << QStringLiteral("insert into IP (Firm, Address) values ('ИП Котов', 'Тверь')") << false;
    }

    void initDemoFillsOnlyAShopWhereEveryTableIsEmpty()
    {
        QFETCH(QString, row);
        QFETCH(bool, filled);
        QTemporaryDir dir;
        const QString config = writeConfig(dir, QStringLiteral("shop"));
        std::unique_ptr<QProcess> init(runAdmin({QStringLiteral("init")}, config));
        QCOMPARE(init->exitCode(), 0);
        Settings settings(config + QStringLiteral("/Kolvatur/Kolvatur.ini"));
        QMap<QString, int> before;
        {
            // The data module goes away at the end of this block, so the stores are not held open
            // here while the admin process works on them.
            TDataModule3 dm(settings);
            if (!row.isEmpty()) {
                // The car table is the only one of these that lies in the other store, so its name
                // in the statement decides the connection.
                Connection* store = row.contains(QLatin1String("kolvaturParadox")) ? dm.kolvatur : dm.ADOConnection1;
                store->exec({}, row, {});
            }
            // Counted after the insert: for the row with one client, customer stands at 1 and
            // every other table at 0.
            before = rowCounts(dm);
        }

        std::unique_ptr<QProcess> demo(runAdmin({QStringLiteral("init-demo")}, config));
        const QString out = QString::fromUtf8(demo->readAllStandardOutput());
        // Leaving a shop alone is no failure: the exit code is 0 either way, and only the text
        // tells the two cases apart.
        QCOMPARE(demo->exitCode(), 0);
        TDataModule3 dm(settings);
        const QMap<QString, int> after = rowCounts(dm);
        if (filled) {
            QVERIFY2(out.contains(QLatin1String("Demo stores are ready")), qPrintable(out));
            QVERIFY(count(dm.ADOConnection1, QStringLiteral("customer")) > 0);
            QVERIFY(count(dm.kolvatur, QStringLiteral("kolvaturParadox")) > 0);
        } else {
            QVERIFY2(out.contains(QLatin1String("no demo data was added")), qPrintable(out));
            // The whole maps are compared, so one row more or less in any table of either store
            // fails the test.
            QCOMPARE(after, before);
        }
    }

    void closingWritesWhatIsPending()
    {
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        // The value is set but not posted, so only the close below can bring it to the store. The
        // dataset's "Имя" and "Номер" are the columns Name and Idcust of customer.
        DataModule3->ADOQuery1->setValue(QStringLiteral("Имя"), QStringLiteral("Пётр"));
        const QVariant key = DataModule3->ADOQuery1->value(QStringLiteral("Номер"));
        QVERIFY(Form1->close());
        // A second dataset reads the row from the store, as ADOQuery1 would show its own value
        // whether it was written or not.
        Dataset check(QStringLiteral("check"), DataModule3->ADOConnection1);
        check.setSql({QStringLiteral("select Name from customer where Idcust = :k")});
        check.setParam(QStringLiteral("k"), key);
        check.open();
        QCOMPARE(check.value(0).toString(), QStringLiteral("Пётр"));
        Startup::destroyAll();
    }

    void aChangeThatCannotBeWrittenKeepsTheProgramOpen()
    {
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        Dataset* clients = DataModule3->ADOQuery1;
        clients->setValue(QStringLiteral("Имя"), QStringLiteral("Пётр"));
        // Changes the same row behind the dataset's back. It no longer matches what the dataset
        // read, so writing the pending change is refused.
        DataModule3->ADOConnection1->exec({}, QStringLiteral("update customer set Name = 'Другой' where Idcust = :k"),
                                          {{QStringLiteral("k"), clients->value(QStringLiteral("Номер"))}});
        // It has to exist before the close, which does not return until the message box is
        // answered.
        ModalAnswerer answerer;
        QVERIFY(!Form1->close());
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("Изменения не сохранены: ADOQuery1: The row was changed")),
                 qPrintable(answerer.lastText()));
        // The refused write loses nothing: the dataset is still being edited and holds the typed
        // name.
        QCOMPARE(clients->state(), Dataset::State::Edit);
        QCOMPARE(clients->value(QStringLiteral("Имя")).toString(), QStringLiteral("Пётр"));

        clients->cancel(); // what Escape in its edit or grid does
        QVERIFY(Form1->close());
        // Still 1, so the second close went through without another message.
        QCOMPARE(answerer.count(), 1);
        Startup::destroyAll();
    }

    // Every way out a clerk has, with the main window on screen as it is in use.
    void everyWayOutKeepsTheWindowWhileAChangeCannotBeWritten_data()
    {
        // Each value is a name that leaveBy understands: two windows, two buttons and a menu
        // action.
        QTest::addColumn<QString>("way");
        QTest::newRow("title-bar close of the main window") << QStringLiteral("Form2");
        QTest::newRow("window manager's close of the splash (Alt+F4)") << QStringLiteral("Form1");
        QTest::newRow("Выход above the tabs") << QStringLiteral("BitBtn3");
        QTest::newRow("Выход on the archive tab") << QStringLiteral("Button6");
        QTest::newRow("Выход in the menu") << QStringLiteral("N18");
    }

    void everyWayOutKeepsTheWindowWhileAChangeCannotBeWritten()
    {
        QFETCH(QString, way);
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        Form1->show();
        Form2->show();
        // The ways out act on windows that are really on screen, so the test waits for the main
        // window to appear first.
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        Dataset* clients = DataModule3->ADOQuery1;
        clients->setValue(QStringLiteral("Имя"), QStringLiteral("Пётр"));
        DataModule3->ADOConnection1->exec({}, QStringLiteral("update customer set Name = 'Другой' where Idcust = :k"),
                                          {{QStringLiteral("k"), clients->value(QStringLiteral("Номер"))}});
        ModalAnswerer answerer;
        leaveBy(way);
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("Изменения не сохранены: ")), qPrintable(answerer.lastText()));
        QVERIFY(Form2->isVisible());
        QCOMPARE(clients->state(), Dataset::State::Edit);
        QCOMPARE(clients->value(QStringLiteral("Имя")).toString(), QStringLiteral("Пётр"));

        // Once the change is dropped the same way out ends the program.
        clients->cancel();
        // Queued so that it runs inside exec() below; a request to quit made before the event loop
        // starts would have no effect.
        QTimer::singleShot(0, this, [this, way] { leaveBy(way); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If the way out does not end the program within a minute, the loop ends with 2 and the
        // comparison with 0 fails instead of the test hanging.
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        watchdog.start(60000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(answerer.count(), 1);
        Startup::destroyAll();
    }
};

KOLVATUR_TEST_MAIN(StoresTest)
#include "tst_stores.moc"
