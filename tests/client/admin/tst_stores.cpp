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
#include "Unit3.h"

#include <QFile>
#include <QProcess>

class StoresTest : public QObject {
    Q_OBJECT

private:
    // Runs the real admin command with the configuration folder of `configHome`.
    static QProcess* runAdmin(const QStringList& args, const QString& configHome)
    {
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
        probe.setSql({QStringLiteral("select count(*) from ") + table});
        probe.open();
        return probe.value(0).toInt();
    }

private slots:
    void initCreatesEmptyStoresThatTheProgramOpens()
    {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        {
            Settings settings(config + QStringLiteral("/Kolvatur/Kolvatur.ini"));
            settings.setValue(Settings::DatabaseDriver, QStringLiteral("QSQLITE"));
            settings.setValue(Settings::DatabaseFile, dir.filePath(QStringLiteral("new shop/shop.sqlite")));
            settings.setValue(Settings::CarStoreFolder, dir.filePath(QStringLiteral("new shop/cars")));
            settings.sync();
        }
        std::unique_ptr<QProcess> admin(runAdmin({QStringLiteral("init")}, config));
        QCOMPARE(admin->exitCode(), 0);
        QVERIFY(admin->readAllStandardOutput().contains("Store ready"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("new shop/shop.sqlite"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("new shop/cars/kolvaturParadox.db"))));

        Settings settings(config + QStringLiteral("/Kolvatur/Kolvatur.ini"));
        TDataModule3 dm(settings);
        QVERIFY(dm.ADOQuery1->active());
        QCOMPARE(dm.ADOQuery1->recordCount(), 0);
        QVERIFY(dm.Table1->active());
    }

    void initWithoutConfigurationSaysSoAndCreatesNothing()
    {
        QTemporaryDir dir;
        std::unique_ptr<QProcess> admin(runAdmin({QStringLiteral("init")}, dir.path()));
        QCOMPARE(admin->exitCode(), 1);
        QVERIFY(admin->readAllStandardError().contains("there is no configuration"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void initKeepsTheRowsOfExistingStores()
    {
        ShopFixture shop;
        int clients = 0;
        {
            TDataModule3 dm(*shop.settings);
            clients = dm.ADOQuery1->recordCount();
        }
        QVERIFY(clients > 0);
        StoreAdmin::createStores(*shop.settings);
        TDataModule3 dm(*shop.settings);
        QCOMPARE(dm.ADOQuery1->recordCount(), clients);
        QVERIFY(count(dm.kolvatur, QStringLiteral("kolvaturParadox")) > 0);
    }

    void closingWritesWhatIsPending()
    {
        ShopFixture shop;
        QVERIFY(Startup::createAll(*shop.settings));
        DataModule3->ADOQuery1->setValue(QStringLiteral("Имя"), QStringLiteral("Пётр"));
        const QVariant key = DataModule3->ADOQuery1->value(QStringLiteral("Номер"));
        QVERIFY(Form1->close());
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
        DataModule3->ADOConnection1->exec({}, QStringLiteral("update customer set Name = 'Другой' where Idcust = :k"),
                                          {{QStringLiteral("k"), clients->value(QStringLiteral("Номер"))}});
        ModalAnswerer answerer;
        QVERIFY(!Form1->close());
        QCOMPARE(answerer.count(), 1);
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("Изменения не сохранены: ADOQuery1: The row was changed")),
                 qPrintable(answerer.lastText()));
        QCOMPARE(clients->state(), Dataset::State::Edit);
        QCOMPARE(clients->value(QStringLiteral("Имя")).toString(), QStringLiteral("Пётр"));

        clients->cancel(); // what Escape in its edit or grid does
        QVERIFY(Form1->close());
        QCOMPARE(answerer.count(), 1);
        Startup::destroyAll();
    }
};

KOLVATUR_TEST_MAIN(StoresTest)
#include "tst_stores.moc"
