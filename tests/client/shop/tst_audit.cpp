// Every change to clients, cars and archive lines leaves its entry in the
// store's audit log in the same transaction; a refused change leaves none,
// and the log itself cannot be changed.
#include "DatabaseError.h"
#include "KolvaturTestMain.h"
#include "ShopFixture.h"
#include "StoreSchema.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

// Changes the shop and car stores and compares the audit rows this leaves, rendered as text. For
// each test function and data row, init builds a new fixture and data module and counts the
// entries already in both logs; entries then returns just what came after. Changes go through the
// module's datasets, except where raw SQL or a foreign connection is the subject. Some
// expectations depend on TestBackend::onServer, because the file store and the server log
// differently.
class AuditTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;
    // Declared after m_shop and therefore destroyed before it; cleanup keeps the same order,
    // closing the module before the fixture it was built from.
    std::unique_ptr<TDataModule3> m_dm;

    // Entry counts taken by init and used by entries as offsets, which works as long as nothing is
    // removed from the log.
    int m_shopBefore = 0;
    int m_carsBefore = 0;

    // "table #key action column: old -> new @workstation" of each entry, oldest
    // first, after the ones the demo data left.
    QStringList entries(Connection* store) const
    {
        // The pointer decides which count applies: kolvatur gets the cars' count, another
        // connection the shop's. With 5 entries at the start and 7 now, mid(5) returns the last
        // two.
        return allEntries(store).mid(store == m_dm->kolvatur ? m_carsBefore : m_shopBefore);
    }
    static QStringList allEntries(Connection* store)
    {
        Dataset log(QStringLiteral("probe"), store);
        // entries cuts by position, so the rows must come in the order they were written.
        log.setSql({QStringLiteral("select TableName, RowKey, Action, ColumnName, OldValue, NewValue, Workstation from audit order by AuditId")});
        log.open();
        QStringList out;
        for (int r = 0; r < log.recordCount(); ++r) {
            QStringList f;
            // A null turns into an empty string here, so the text does not tell a null from an
            // empty value.
            for (int c = 0; c < log.fieldCount(); ++c)
                f << log.value(r, c).toString();
            // Passing all seven strings in one call replaces the markers in a single pass; with
            // chained calls a "%1" inside a logged value would be replaced as well.
            out << QStringLiteral("%1 #%2 %3 %4: %5 -> %6 @%7").arg(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
        }
        return out;
    }

    // Returns standard output followed by error output, so an empty result means the program wrote
    // to neither. The exit code goes to *code, which must not be null.
    static QString admin(const QStringList& args, int* code)
    {
        QProcess p;
        p.start(QStringLiteral(KOLVATUR_ADMIN), args);
        p.waitForFinished(60000);
        *code = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

private slots:
    void init()
    {
        m_shop = std::make_unique<ShopFixture>();
        m_dm = std::make_unique<TDataModule3>(*m_shop->settings);
        // Counted once the module is open, so whatever was logged up to here stays out of the
        // comparisons.
        m_shopBefore = int(allEntries(m_dm->ADOConnection1).size());
        m_carsBefore = int(allEntries(m_dm->kolvatur).size());
    }
    void cleanup()
    {
        m_dm.reset();
        m_shop.reset();
    }

    void eachKindOfChangeIsRecorded()
    {
        // Three datasets cover update, insert and delete. The first and third write to the log of
        // ADOConnection1, Table1 to the one of kolvatur, hence the two separate checks below. The
        // field is set as Фамилия, but the log names the column Lmane.
        Dataset* clients = m_dm->ADOQuery1;
        clients->first();
        clients->setValue(QStringLiteral("Фамилия"), QStringLiteral("Иванов"));
        clients->post();

        Dataset* cars = m_dm->Table1;
        cars->insert();
        cars->setValue(QStringLiteral("Model"), QStringLiteral("Ока"));
        cars->setValue(QStringLiteral("Vin"), QStringLiteral("XTA11130000000001"));
        cars->post();
        // The test does not set IdCar, so it is read back after post to know the expected row key.
        const QString car = cars->value(QStringLiteral("IdCar")).toString();

        Dataset* archive = m_dm->ADOQuery2;
        archive->first();
        // Taken before deleteRecord, while the dataset still stands on the line.
        const QString line = archive->value(QStringLiteral("LineId")).toString();
        archive->deleteRecord();

        const QStringList shop = entries(m_dm->ADOConnection1);
        QCOMPARE(shop.size(), 2);
        QCOMPARE(shop[0], QStringLiteral("customer #1 update Lmane: Петров -> Иванов @KASSA-1"));
        // A delete is a single entry without a column name, its old value the row strung together
        // as name=value pairs. Start and end are compared, the columns in between are left open.
        QVERIFY2(shop[1].startsWith(QStringLiteral("orderAll #%1 delete : idcust=1; Firm=Bosch; number=0986452041; ").arg(line)), qPrintable(shop[1]));
        QVERIFY2(shop[1].endsWith(QStringLiteral(" ->  @KASSA-1")), qPrintable(shop[1]));
        const QStringList carLog = entries(m_dm->kolvatur);
        QCOMPARE(carLog.size(), 1);
        QVERIFY2(carLog[0].startsWith(QStringLiteral("kolvaturParadox #%1 insert :  -> Model=Ока; Vin=XTA11130000000001; ").arg(car)),
                 qPrintable(carLog[0]));
    }

    void refusedChangeLeavesNoEntry()
    {
        Dataset* archive = m_dm->ADOQuery2;
        archive->first();
        archive->setValue(QStringLiteral("фирма"), QString(31, QLatin1Char('x')));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, archive->post());
        // Drops the edit that could not be posted before the log is read.
        archive->cancel();
        QCOMPARE(entries(m_dm->ADOConnection1), QStringList());
    }

    void theLogCannotBeChanged_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update") << "update audit set Action = 'insert'";
        QTest::newRow("delete") << "delete from audit";
    }

    void theLogCannotBeChanged()
    {
        QFETCH(QString, sql);
        Dataset* clients = m_dm->ADOQuery1;
        clients->first();
        clients->setValue(QStringLiteral("Имя"), QStringLiteral("Фёдор"));
        // Puts an entry in the log, so that the update and delete have a row to hit and the final
        // comparison is not between two empty lists.
        clients->post();
        const QStringList before = entries(m_dm->ADOConnection1);
        try {
            m_dm->ADOConnection1->exec(QStringLiteral("test"), sql);
            QFAIL("the log was changed");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("The audit log cannot be changed")), qPrintable(e.text()));
        }
        QCOMPARE(entries(m_dm->ADOConnection1), before);
    }

    // What the README says is logged: on a server every writer's changes,
    // under the name the program gives the server; in a file store only
    // Kolvatur's own (its sessions add the triggers), not another program's.
    void anotherProgramsChangeIsLoggedOnAServerOnly()
    {
        const ConnectionParams params = shopStoreParams(*m_shop->settings);
        const QString name = QStringLiteral("other-program");
        {
            // A plain Qt connection that goes round the program's Connection class, and with it
            // the setup of the program's sessions.
            QSqlDatabase db = QSqlDatabase::addDatabase(params.driver, name);
            db.setDatabaseName(params.database);
            // The server's entry takes its workstation from this name, as the expected
            // "@other-program" shows.
            if (TestBackend::onServer())
                db.setConnectOptions(QStringLiteral("application_name=other-program"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("update customer set Lmane = 'Сидоров' where Idcust = 2")), qPrintable(q.lastError().text()));
        }
        // Comes after the block because db and q must be destroyed first; Qt warns about a
        // connection still in use otherwise.
        QSqlDatabase::removeDatabase(name);
        const QStringList expected = TestBackend::onServer()
                                         ? QStringList{QStringLiteral("customer #2 update Lmane: Смирнов -> Сидоров @other-program")}
                                         : QStringList();
        QCOMPARE(entries(m_dm->ADOConnection1), expected);
    }

    // The server's triggers name the log with its schema: a table of the
    // session's own of that name does not take the entries.
    void aSessionsOwnAuditTableTakesNoEntry()
    {
        if (!TestBackend::onServer())
            QSKIP("In a file store the log is only written by Kolvatur's own sessions, which make no table of their own");
        Connection* shop = m_dm->ADOConnection1;
        // PostgreSQL looks in the session's temporary schema first, so a bare "audit" now means
        // this table. It has the columns an entry fills, so a misdirected entry would land here
        // and be counted below.
        shop->exec(QStringLiteral("test"), QStringLiteral("create temp table audit (workstation text, tablename text, rowkey text, action text, "
                                                          "columnname text, oldvalue text, newvalue text)"));
        Dataset* clients = m_dm->ADOQuery1;
        clients->first();
        clients->setValue(QStringLiteral("Фамилия"), QStringLiteral("Иванов"));
        clients->post();
        Dataset own(QStringLiteral("probe"), shop);
        own.setSql({QStringLiteral("select count(*) from pg_temp.audit")});
        own.open();
        QCOMPARE(own.value(0, 0).toInt(), 0);
        // Must go before entries is called: its query names audit without a schema and would read
        // the temporary table instead of the log.
        shop->exec(QStringLiteral("test"), QStringLiteral("drop table pg_temp.audit"));
        QCOMPARE(entries(shop), QStringList{QStringLiteral("customer #1 update Lmane: Петров -> Иванов @KASSA-1")});
    }

    // The log's column keeps 60 characters, and a server the first 63 bytes
    // of the name: a longer name is refused at start, before it could make
    // every audited change fail or be logged cut short.
    void aWorkstationNameIsKeptWholeOrRefusedAtStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        const bool server = TestBackend::onServer();
        // "KASSA-" is 6 characters, so 6 + 54 = 60 just fits and 6 + 55 = 61 in the next row is
        // refused.
        QTest::newRow("as long as the log keeps") << QStringLiteral("KASSA-") + QString(54, QLatin1Char('x')) << false;
        QTest::newRow("one character more") << QStringLiteral("KASSA-") + QString(55, QLatin1Char('x')) << true;
        // U+043A takes two bytes in UTF-8: 40 characters are within 60, but 80 bytes exceed 63, so
        // a refusal is expected on a server and not in a file store.
        QTest::newRow("40 Cyrillic letters, 80 bytes") << QString(40, QChar(0x043A)) << server;
    }

    void aWorkstationNameIsKeptWholeOrRefusedAtStart()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        // The name is checked when a module is constructed, so the one init opened is given up and
        // a new one made after the setting is synced.
        m_dm.reset();
        m_shop->settings->setValue(QLatin1String(Settings::Workstation), name);
        m_shop->settings->sync();
        try {
            // If the constructor throws, m_dm stays null, which cleanup's reset accepts.
            m_dm = std::make_unique<TDataModule3>(*m_shop->settings);
        } catch (const DatabaseError& e) {
            QVERIFY2(refused, qPrintable(e.text()));
            // The message gives both measures, so the Cyrillic row must read 40 characters and 80
            // bytes, while the row of 61 Latin characters has 61 for both.
            QVERIFY2(e.text().contains(QStringLiteral("\"%1\", %2 characters (%3 bytes); the audit log keeps at most 60 characters, "
                                                      "and a server 63 bytes of them")
                                           .arg(name)
                                           .arg(name.size())
                                           .arg(name.toUtf8().size())),
                     qPrintable(e.text()));
            return;
        }
        QVERIFY2(!refused, "the name was taken");
        Dataset* clients = m_dm->ADOQuery1;
        clients->first();
        clients->setValue(QStringLiteral("Фамилия"), QStringLiteral("Иванов"));
        clients->post();
        // The whole name is expected at the end of the entry, so one cut short by the log or the
        // server would fail here.
        QCOMPARE(entries(m_dm->ADOConnection1), QStringList{QStringLiteral("customer #1 update Lmane: Петров -> Иванов @") + name});
    }

    void administratorReadsTheLog()
    {
        Dataset* clients = m_dm->ADOQuery1;
        clients->first();
        clients->setValue(QStringLiteral("Фамилия"), QStringLiteral("Иванов"));
        clients->post();
        int code = -1;
        const QString all = admin({QStringLiteral("audit")}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(all.contains(QStringLiteral("KASSA-1  customer #1  update  Lmane: Петров -> Иванов")), qPrintable(all));
        // No entry is as late as this date, so the output must be empty; as admin joins both
        // streams, an error message would fail the comparison too.
        QCOMPARE(admin({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2099-01-01")}, &code), QString());
        QCOMPARE(code, 0);
        // A date that cannot be read ends with code 2, which sets it apart from a valid date
        // without entries, where the code is 0.
        admin({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("yesterday")}, &code);
        QCOMPARE(code, 2);
    }
};

KOLVATUR_TEST_MAIN(AuditTest)
#include "tst_audit.moc"
