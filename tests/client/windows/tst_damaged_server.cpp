// A store on a server whose table the server can no longer read from its
// files (here the table's file is taken away, as a failing disk would lose
// it): Kolvatur's start-up box names the server database and the table with
// the server's words and the way back, and kolvatur-admin check names them too.
// The test moves a file of the server's own folder, so it needs a server on
// this machine that lets it see that folder; elsewhere it skips saying why.
#include "Connection.h"
#include "Dataset.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "StoreCheck.h"
#include "StoreSchema.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// The table's file put aside, and back in its place when done.
class LostTableFile {
public:
    LostTableFile(const ConnectionParams& store, const QString& table)
    {
        Connection connection(QStringLiteral("lose-file"), store, StoreSchema{});
        connection.open();
        const auto value = [&](const QString& sql) {
            Dataset probe(QStringLiteral("probe"), &connection);
            probe.setSql({sql});
            probe.open();
            return probe.value(0).toString();
        };
        if (value(QStringLiteral("select count(*) from pg_catalog.pg_roles where rolname = current_user and rolsuper")) != QLatin1String("1")) {
            m_reason = QStringLiteral("the test's login is no superuser, so it cannot see the server's folder");
            return;
        }
        // Read once and checkpointed, so the server has nothing of it left to write.
        value(QStringLiteral("select count(*) from %1").arg(table));
        connection.exec(QStringLiteral("checkpoint"), QStringLiteral("checkpoint"));
        m_file = value(QStringLiteral("select current_setting('data_directory') || '/' || pg_relation_filepath('%1')").arg(table));
        if (!QFileInfo(m_file).isFile() || !QFile::rename(m_file, m_file + QStringLiteral(".lost")))
            m_reason = QStringLiteral("the server's file %1 is not on this machine or cannot be moved").arg(m_file);
    }
    ~LostTableFile()
    {
        if (m_reason.isEmpty())
            QFile::rename(m_file + QStringLiteral(".lost"), m_file);
    }
    QString skipReason() const { return m_reason; }

private:
    QString m_file;
    QString m_reason;
};
}

class DamagedServerTest : public QObject {
    Q_OBJECT
private slots:
    void unreadableTableIsNamedWithTheWayBack_data()
    {
        QTest::addColumn<bool>("carStore");
        QTest::addColumn<QString>("table");
        QTest::newRow("shop table") << false << "orderNow";
        QTest::newRow("car store table") << true << "kolvaturParadox";
    }

    void unreadableTableIsNamedWithTheWayBack()
    {
        QFETCH(bool, carStore);
        QFETCH(QString, table);
        ShopFixture shop;
        const ConnectionParams store = carStore ? carStoreParams(*shop.settings) : shopStoreParams(*shop.settings);
        const QString other = carStore ? QStringLiteral("orderNow") : QStringLiteral("kolvaturParadox");
        const QString name = QStringLiteral("%1 (table %2)").arg(StoreCheck::storeName(store), table);
        LostTableFile lost(store, (carStore ? QStringLiteral("kolvatur.") : QString()) + table);
        if (!lost.skipReason().isEmpty())
            QSKIP(qPrintable(lost.skipReason()));

        {
            ModalAnswerer answerer;
            QCOMPARE(Startup::run(*shop.settings), 1);
            QCOMPARE(answerer.count(), 1);
            const QString text = answerer.lastText();
            QVERIFY2(text.contains(QStringLiteral("The store %1 is damaged (").arg(name)), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("could not open file")), qPrintable(text));
            QVERIFY2(!text.contains(other), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("kolvatur-admin restore")), qPrintable(text));
            QVERIFY(!Form1);
            QVERIFY(!DataModule3);
        }

        QProcess admin;
        admin.start(QStringLiteral(KOLVATUR_ADMIN), {QStringLiteral("check")});
        QVERIFY(admin.waitForFinished(60000));
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        QCOMPARE(admin.exitCode(), 1);
        QVERIFY2(out.contains(QStringLiteral("Store DAMAGED: %1").arg(StoreCheck::storeName(store))), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("table %1: ").arg(table)) && out.contains(QStringLiteral("could not open file")), qPrintable(out));
    }
};

KOLVATUR_TEST_MAIN(DamagedServerTest)
#include "tst_damaged_server.moc"
