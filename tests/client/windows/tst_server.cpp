// Kolvatur on a PostgreSQL server that stops, restarts, is out of reach or
// lacks the shop's tables. Runs alone: it stops the server every other test
// of the run shares.
#include "DBNavigator.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QProcess>
#include <QToolButton>

class ServerTest : public QObject {
    Q_OBJECT

    // The throwaway cluster the test command made (pg_virtualenv names it "regress").
    static bool cluster(const QString& action)
    {
        return QProcess::execute(QStringLiteral("pg_ctlcluster"),
                                 {qEnvironmentVariable("PGVERSION"), QStringLiteral("regress"), action, QStringLiteral("-m"),
                                  QStringLiteral("fast")})
            == 0;
    }

    static int linesOf(const QString& firm)
    {
        Dataset probe(QStringLiteral("probe"), DataModule3->ADOConnection1);
        probe.setSql({QStringLiteral("select count(*) from orderNow where Firm = :f")});
        probe.setParam(QStringLiteral("f"), firm);
        probe.open();
        return probe.value(0).toInt();
    }

private slots:
    void cleanup()
    {
        cluster(QStringLiteral("start")); // never leave the other tests without their server
        Startup::destroyAll();
    }

    // The clerk's post fails while the server is down, keeps the line, and
    // goes through once it is back, without restarting Kolvatur.
    void serverStoppedMidSessionThenBack()
    {
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        Form1->Timer1->stop();
        Dataset* order = DataModule3->ADOTable2;
        order->insert();
        order->setValue(QStringLiteral("Firm"), QStringLiteral("Stopped"));
        order->setValue(QStringLiteral("Kol"), 1);
        QToolButton* post = Form2->DBNavigator3->button(DBNavigator::Post);

        QVERIFY(cluster(QStringLiteral("stop")));
        ModalAnswerer answerer;
        post->click();
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("ADOTable2: ")), qPrintable(answerer.lastText()));
        QCOMPARE(order->state(), Dataset::State::Insert);
        post->click(); // still down: the reconnect fails with the server's words
        QCOMPARE(answerer.count(), 2);
        QVERIFY2(answerer.lastText().contains(QStringLiteral("Connection refused"), Qt::CaseInsensitive)
                     || answerer.lastText().contains(QStringLiteral("could not connect"), Qt::CaseInsensitive),
                 qPrintable(answerer.lastText()));
        QCOMPARE(order->state(), Dataset::State::Insert);

        QVERIFY(cluster(QStringLiteral("start")));
        post->click();
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(order->state(), Dataset::State::Browse);
        QCOMPARE(linesOf(QStringLiteral("Stopped")), 1);
        // Reading works again too: the client list reopens from the server.
        DataModule3->ADOQuery1->close();
        DataModule3->ADOQuery1->open();
        QVERIFY(DataModule3->ADOQuery1->recordCount() > 0);
    }

    void unreachableOrIncompleteServerEndsWithApplicationError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("words");
        QTest::newRow("nothing listens on the port") << QString(Settings::DatabasePort) << "1" << "refused";
        QTest::newRow("no such database") << QString(Settings::DatabaseName) << "kolvatur_nowhere" << "kolvatur_nowhere";
        QTest::newRow("database without the shop's tables") << QString(Settings::DatabaseName) << "postgres"
                                                            << "has no table customer; the administrator creates it with \"kolvatur-admin init\"";
        QTest::newRow("car store schema missing") << QString(Settings::CarStoreSchema) << "nowhere" << "has no table kolvaturParadox";
    }

    void unreachableOrIncompleteServerEndsWithApplicationError()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, words);
        ShopFixture shop;
        shop.settings->setValue(key, value);
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        QVERIFY2(answerer.lastText().contains(words, Qt::CaseInsensitive), qPrintable(answerer.lastText()));
        QVERIFY(!Form2);
        QVERIFY(!DataModule3);
    }

    // The program itself, as a clerk starts it: its start-up data is read on
    // worker threads, each on a copy of the store's connection, the car
    // store's one in its own schema.
    void programStartsOnTheServer()
    {
        ShopFixture shop;
        QProcess kolvatur;
        kolvatur.setProcessChannelMode(QProcess::ForwardedChannels);
        kolvatur.start(QStringLiteral(KOLVATUR_PROGRAM), {QStringLiteral("--quit-when-shown")});
        QVERIFY(kolvatur.waitForFinished(120000));
        QCOMPARE(kolvatur.exitCode(), 0);
    }

    // The administrator's command makes the database, the car store's schema
    // and every table on a server that has none of them.
    void adminInitCreatesDatabaseAndSchema()
    {
        ShopFixture shop;
        const QString fresh = QStringLiteral("kolvatur_init_%1").arg(QCoreApplication::applicationPid());
        shop.settings->setValue(Settings::DatabaseName, fresh);
        shop.settings->setValue(Settings::CarStoreSchema, QStringLiteral("Автомобили"));
        shop.settings->sync();
        QProcess admin;
        admin.start(QStringLiteral(KOLVATUR_ADMIN), {QStringLiteral("init")});
        QVERIFY(admin.waitForFinished(60000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        QVERIFY2(out.contains(fresh + QStringLiteral(".Автомобили")), qPrintable(out));
        TDataModule3 dm(*shop.settings);
        QCOMPARE(dm.ADOQuery1->recordCount(), 0);
        QCOMPARE(dm.Table1->recordCount(), 0);
    }
};

KOLVATUR_TEST_MAIN(ServerTest)
#include "tst_server.moc"
