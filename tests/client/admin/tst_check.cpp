// kolvatur-admin check names each damaged store, in the engine's words, and
// ends with exit code 1; on whole stores it says so and ends with 0.
#include "Connection.h"
#include "DamagedFile.h"
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "StoreCheck.h"
#include "StoreSchema.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QProcess>

// Starts the real kolvatur-admin check as a child process against the fixture's two stores, after
// damaging at most one of them. The data rows choose the store, the kind of damage and the words
// the report must hold. The damage is done before the process starts, and the test then judges by
// exit code and standard output.
class CheckTest : public QObject {
    Q_OBJECT
private slots:
    void checkNamesTheDamagedStore_data()
    {
        QTest::addColumn<bool>("carStore");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("words");
        QTest::newRow("whole stores") << false << "" << "";
        QTest::newRow("shop table dropped") << false << "drop" << "has no table IP";
        QTest::newRow("shop file that is no database") << false << "garbage" << "not a database";
        QTest::newRow("car store that is no database") << true << "garbage" << "not a database";
        QTest::newRow("shop page overwritten") << false << "page" << "in database main";
        QTest::newRow("car store cut short") << true << "cut" << "malformed";
    }

    void checkNamesTheDamagedStore()
    {
        QFETCH(bool, carStore);
        QFETCH(QString, damage);
        QFETCH(QString, words);
        ShopFixture shop;
        const ConnectionParams damaged = carStore ? carStoreParams(*shop.settings) : shopStoreParams(*shop.settings);
        const ConnectionParams whole = carStore ? shopStoreParams(*shop.settings) : carStoreParams(*shop.settings);
        // Dropping a table is plain SQL, so this case also runs on a server, while the other kinds
        // of damage write into the database file. The connection goes out of scope with this
        // block, before the check starts.
        if (damage == QLatin1String("drop")) {
            Connection connection(QStringLiteral("drop"), damaged, StoreSchema::shop());
            connection.open();
            connection.exec(QStringLiteral("drop"), QStringLiteral("DROP TABLE IP"));
        } else if (!damage.isEmpty()) {
            if (TestBackend::onServer())
                QSKIP("a server's files are the server's own: only a SQLite file is damaged here");
            damageFile(damaged.database, damage);
            // A failed check inside a helper returns from the helper alone, so the test has to
            // look for it and stop by itself.
            if (QTest::currentTestFailed())
                return;
        }
        QProcess admin;
        admin.start(QStringLiteral(KOLVATUR_ADMIN), {QStringLiteral("check")});
        QVERIFY(admin.waitForFinished(60000));
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        QCOMPARE(admin.exitCode(), damage.isEmpty() ? 0 : 1);
        // The store left alone must still be reported whole, so a report that blames both stores
        // fails here.
        QVERIFY2(out.contains(QStringLiteral("whole: %1").arg(StoreCheck::storeName(whole))), qPrintable(out));
        // Nothing was damaged in this case, so both stores must be named whole and the checks for
        // damage below do not apply.
        if (damage.isEmpty()) {
            QVERIFY2(out.contains(QStringLiteral("whole: %1").arg(StoreCheck::storeName(damaged))), qPrintable(out));
            return;
        }
        QVERIFY2(out.contains(QStringLiteral("DAMAGED: %1").arg(StoreCheck::storeName(damaged))), qPrintable(out));
        QVERIFY2(out.contains(words), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("kolvatur-admin restore")), qPrintable(out));
    }

};

KOLVATUR_TEST_MAIN(CheckTest)
#include "tst_check.moc"
