// A store that is missing or out of reach ends the program before any window
// shows, and is never replaced by a new empty one.
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QFile>
#include <QFileInfo>

// Points one setting of a fresh shop at a bad store, runs the whole startup and expects exit code
// 1 with an "Application Error" box. The fixture and the answerer are locals of each test, so a
// spoiled setting cannot leak into the next case. The data rows differ in the key they spoil and
// in the words the box must hold.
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
        QTest::newRow("mistyped shop file beside the real one")
            << QString(Settings::DatabaseFile) << "data/shop.sqlit" << "data/shop.sqlit" << "does not exist";
        // The setting names a folder that does exist, so the box must name the file looked for
        // inside it.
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
        // A driver is a plain name and goes in as it stands; the other keys hold paths, which are
        // placed under the fixture's folder.
        shop.settings->setValue(key, key == Settings::DatabaseDriver ? value : shop.path(value));
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        QVERIFY2(answerer.lastText().contains(words), qPrintable(answerer.lastText()));
        // SQLite creates a missing file when it opens one for writing, so the message alone proves
        // too little: the file must still be absent. The driver row names no file and skips this.
        if (!missing.isEmpty()) {
            QVERIFY2(answerer.lastText().contains(QFileInfo(missing).fileName()), qPrintable(answerer.lastText()));
            QVERIFY(!QFile::exists(shop.path(missing)));
        }
        QVERIFY(!Form1);
        QVERIFY(!Form2);
        QVERIFY(!DataModule3);
    }

    void storeWithoutTablesEndsWithApplicationError()
    {
        ShopFixture shop;
        // SQLite takes a file of zero bytes for a database without tables, so this start gets past
        // the missing-file case and must fail on the customer table.
        QFile empty(shop.path(QStringLiteral("data/empty.sqlite")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        shop.settings->setValue(Settings::DatabaseFile, empty.fileName());
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        QVERIFY2(answerer.lastText().contains(QStringLiteral("has no table customer")), qPrintable(answerer.lastText()));
    }
};

KOLVATUR_TEST_MAIN(StartupFailureTest)
#include "tst_startup_failure.moc"
