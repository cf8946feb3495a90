// A shop database out of reach ends the program before any window shows.
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

class StartupFailureTest : public QObject {
    Q_OBJECT
private slots:
    void unreachableDatabaseEndsWithApplicationError()
    {
        ShopFixture shop;
        shop.settings->setValue(Settings::DatabaseFile, shop.path(QStringLiteral("missing/shop.sqlite")));
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        QVERIFY(answerer.lastText().contains(QStringLiteral("does not exist")));
        QVERIFY(!Form1);
        QVERIFY(!Form2);
        QVERIFY(!DataModule3);
    }
};

KOLVATUR_TEST_MAIN(StartupFailureTest)
#include "tst_startup_failure.moc"
