// A store that is missing or out of reach ends the program before any window
// shows, and is never replaced by a new empty one.
#include "DamagedFile.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

// Notes which of the program's windows were ever shown.
class ShowRecorder : public QObject {
public:
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and so sees the events of child widgets and of
        // objects that are no widgets. The type check drops the latter, and a name already in the
        // list is not added again.
        if (event->type() == QEvent::Show && watched->isWidgetType() && !shown.contains(watched->objectName()))
            shown << watched->objectName();
        // False lets the event travel on to its receiver, so recording does not alter the start
        // being watched.
        return false;
    }
};

// Each test spoils one setting or store of its own ShopFixture, calls Startup::run as a whole and
// expects the return value 1 with an "Application Error" box. There is no init or cleanup: the
// fixture is local to the test, so the damage goes no further than one data row.
class StartupFailureTest : public QObject {
    Q_OBJECT
private slots:
    void missingStoreEndsWithApplicationError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");   // relative to the fixture's folder
        QTest::addColumn<QString>("missing"); // the file that must not appear
        QTest::addColumn<QString>("words");
        QTest::newRow("shop file in a missing folder")
            << QString(Settings::DatabaseFile) << "missing/shop.sqlite" << "missing/shop.sqlite" << "does not exist";
        // Here the folder exists and only the file name is one letter short, the case in which a
        // plain SQLite open would create a new file.
        QTest::newRow("mistyped shop file beside the real one")
            << QString(Settings::DatabaseFile) << "data/shop.sqlit" << "data/shop.sqlit" << "does not exist";
        // The setting holds a folder, so the missing column names the file expected inside it. The
        // fixture's car store lies one level deeper, in data/kolvatur.
        QTest::newRow("car store folder without its file")
            << QString(Settings::CarStoreFolder) << "data" << "data/kolvaturParadox.db" << "does not exist";
        QTest::newRow("unknown driver") << QString(Settings::DatabaseDriver) << "QODBC" << "" << "Unknown database driver";
    }

    void missingStoreEndsWithApplicationError()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, missing);
        QFETCH(QString, words);
        ShopFixture shop;
        // A driver is a plain name and is stored as it stands; the other values become paths
        // inside the fixture's folder.
        shop.settings->setValue(key, key == Settings::DatabaseDriver ? value : shop.path(value));
        // Has to exist before the run, because the error box opens while Startup::run is still
        // busy.
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        QVERIFY2(answerer.lastText().contains(words), qPrintable(answerer.lastText()));
        if (!missing.isEmpty()) {
            QVERIFY2(answerer.lastText().contains(QFileInfo(missing).fileName()), qPrintable(answerer.lastText()));
            // Looks on the disk itself, since a correct message alone would not show that no file
            // was created on the way.
            QVERIFY(!QFile::exists(shop.path(missing)));
        }
        QVERIFY(!Form1);
        QVERIFY(!Form2);
        QVERIFY(!DataModule3);
    }

    void storeWithoutTablesEndsWithApplicationError()
    {
        ShopFixture shop;
        // SQLite accepts a file of zero length as a database without tables, so opening it
        // succeeds and the start has to fail on the missing table instead.
        QFile empty(shop.path(QStringLiteral("data/empty.sqlite")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        shop.settings->setValue(Settings::DatabaseFile, empty.fileName());
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        QVERIFY2(answerer.lastText().contains(QStringLiteral("has no table customer")), qPrintable(answerer.lastText()));
    }

    // A damaged store names its own file, quotes the engine and says how to
    // get the shop back; the other store is not blamed.
    void damagedStoreIsNamedWithTheWayBack_data()
    {
        QTest::addColumn<QString>("file"); // relative to the fixture's folder
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("words");
        const QString shopFile = QStringLiteral("data/shop.sqlite");
        const QString carFile = QStringLiteral("data/kolvatur/kolvaturParadox.db");
        // The words are SQLite's own: "not a database" when the file's header is not recognised,
        // "malformed" when the damage is met further in.
        QTest::newRow("shop file that is no database") << shopFile << carFile << "garbage" << "not a database";
        QTest::newRow("car store that is no database") << carFile << shopFile << "garbage" << "not a database";
        QTest::newRow("shop page overwritten") << shopFile << carFile << "page" << "malformed";
        QTest::newRow("car store cut short") << carFile << shopFile << "cut" << "malformed";
    }

    void damagedStoreIsNamedWithTheWayBack()
    {
        QFETCH(QString, file);
        QFETCH(QString, other);
        QFETCH(QString, damage);
        QFETCH(QString, words);
        ShopFixture shop;
        damageFile(shop.path(file), damage);
        // A failed check inside a helper only leaves that helper. Without this return the start
        // would run on a store that may not be damaged.
        if (QTest::currentTestFailed())
            return;
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        const QString text = answerer.lastText();
        QVERIFY2(text.contains(QDir::toNativeSeparators(shop.path(file))), qPrintable(text));
        // The bare file name is enough, as the two stores' names differ.
        QVERIFY2(!text.contains(QFileInfo(other).fileName()), qPrintable(text));
        QVERIFY2(text.contains(words), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("kolvatur-admin restore")), qPrintable(text));
        QVERIFY(!Form1);
        QVERIFY(!DataModule3);
    }

    // The stores open, but a start-up statement fails while its rows are read
    // behind the splash: the same box and exit code as any failed start, and
    // the main window never shows.
    void readFailingBehindTheSplashEndsWithApplicationError()
    {
        ShopFixture shop;
        {
            // A named connection keeps this change apart from the connections the program opens.
            // The inner block ends the handle and the query before removeDatabase, which Qt
            // requires for a connection to be dropped properly.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter"));
            db.setDatabaseName(shop.settings->value(QLatin1String(Settings::DatabaseFile)));
            QVERIFY(db.open());
            // Renaming a column keeps the table in place, so a check for the table still passes
            // and only a statement that asks for Phone2 fails.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("ALTER TABLE customer RENAME COLUMN Phone2 TO Phone3")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("alter"));
        ShowRecorder recorder;
        qApp->installEventFilter(&recorder);
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        qApp->removeEventFilter(&recorder);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        QVERIFY2(answerer.lastText().contains(QStringLiteral("ADOQuery1")), qPrintable(answerer.lastText()));
        QVERIFY2(answerer.lastText().contains(QStringLiteral("phone2"), Qt::CaseInsensitive), qPrintable(answerer.lastText()));
        // The form pointers are null again after the run, so only the recorder can tell that the
        // splash did show before the failure.
        QVERIFY(recorder.shown.contains(QStringLiteral("Form1")));
        QVERIFY(!recorder.shown.contains(QStringLiteral("Form2")));
        QVERIFY(!Form1);
        QVERIFY(!DataModule3);
    }
};

KOLVATUR_TEST_MAIN(StartupFailureTest)
#include "tst_startup_failure.moc"
