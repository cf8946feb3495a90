// A shop's server whose disk is full: a server of the test's own keeps the
// shop's tables and indexes in a tablespace on a 4 MB tmpfs filled to the
// last byte, and filler rows take the room left in their pages. A posted
// line, a client add and the archive move are refused with a message that
// names the server, the database and the full disk; the clerk's typed line
// and form stay, every line is in exactly one of orderNow and orderAll, and
// the same action works once the filler file is removed, without a restart.
// Only a tablespace is on the small disk: with its write-ahead log on a full
// disk the server may stop (PANIC) rather than refuse the one statement.
// A server that stopped is then reported as lost, not as a full disk.
#include "ClusterScript.h"
#include "DatabaseError.h"
#include "KolvaturTestMain.h"
#include "LabeledEdit.h"
#include "ModalAnswerer.h"
#include "OrderFixture.h"
#include "PictureButton.h"
#include "Settings.h"
#include "SmallDisk.h"
#include "TypeText.h"
#include "Unit4.h"
#include "WhileShown.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {
enum class Write { Post, ClientAdd, ArchiveMove };
const QString address = QStringLiteral("127.0.0.1");
}
Q_DECLARE_METATYPE(Write)

class TestServerFullDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void aWriteOnAFullServerDiskIsRefusedKeptAndDoneOnceFreed_data();
    void aWriteOnAFullServerDiskIsRefusedKeptAndDoneOnceFreed();
    void aStoppedServerIsLostNotFull();

private:
    std::unique_ptr<OrderFixture> startShop();
    void fillServerDisk();

    QTemporaryDir m_dir;
    QString m_server;
    QString m_port;
    std::unique_ptr<SmallDisk> m_disk;
};

static void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// Adds rows to `table` with `insert` (its :t the row's text, at most
// `longest` long) until the server refuses one for want of room, the
// shortest last, so that no row of the shop fits in the pages the table has.
// A read frees the room of rows deleted before (the server prunes the pages
// it reads), so the table is read and filled again until no row fits after a
// read either. Empty once done.
static QString fillTable(const QString& table, const QString& insert, int longest)
{
    for (int pass = 0; pass < 10; ++pass) {
        int stored = 0;
        for (int length = longest; length >= 1; length /= 4) {
            try {
                for (; stored < 100000; ++stored)
                    OrderFixture::exec(insert, {{QStringLiteral("t"), QString(length, QLatin1Char('f'))}});
                return QStringLiteral("the server took every row");
            } catch (const DatabaseError& e) {
                if (!e.databaseMessage().contains(QLatin1String("No space left on device")))
                    return e.databaseMessage();
            }
        }
        if (stored == 0)
            return {};
        OrderFixture::scalar(QStringLiteral("select count(*) from %1").arg(table));
    }
    return QStringLiteral("room was found again after each read");
}

// Every line's text with the tables holding it.
static QMap<QString, QStringList> whereEachLineIs()
{
    QMap<QString, QStringList> where;
    for (const QString& table : {QStringLiteral("orderNow"), QStringLiteral("orderAll")}) {
        Dataset lines(QStringLiteral("probe"), DataModule3->ADOConnection1);
        lines.setSql({QStringLiteral("select description from %1").arg(table)});
        lines.open();
        for (int r = 0; r < lines.recordCount(); ++r)
            where[lines.value(r, 0).toString()] << table;
    }
    return where;
}

static int linesIn(const QString& table, const QString& description)
{
    return OrderFixture::scalar(QStringLiteral("select count(*) from %1 where description = '%2'").arg(table, description)).toInt();
}

void TestServerFullDisk::initTestCase()
{
    const QString missing = ClusterScript::run({QStringLiteral("check")});
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a PostgreSQL cluster of its own: %1").arg(missing)));
    const passwd* server = getuid() == 0 ? getpwnam("postgres") : getpwuid(getuid());
    if (!server)
        QSKIP("no postgres user to own the tablespace");
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress(address), 0));
    m_port = QString::number(probe.serverPort());
    probe.close();

    // The servers run as the postgres user when the test runs as root.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther | QFile::ReadOther);
    m_disk = std::make_unique<SmallDisk>(m_dir.filePath(QStringLiteral("small")));
    REQUIRE_SMALL_DISK(*m_disk);
    const QString space = QDir(m_disk->folder()).filePath(QStringLiteral("space"));
    QVERIFY(QDir().mkpath(space));
    QCOMPARE(::chown(QFile::encodeName(space).constData(), server->pw_uid, server->pw_gid), 0);

    m_server = m_dir.filePath(QStringLiteral("server"));
    const QString failed = ClusterScript::run({QStringLiteral("single"), m_server, m_port, address});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        admin.setHostName(address);
        admin.setPort(m_port.toInt());
        admin.setUserName(QStringLiteral("shopadmin"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        QVERIFY2(q.exec(QStringLiteral("create tablespace small location '%1'").arg(space)), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));

    // The shop's stores on this server, as ShopFixture makes them on a server.
    qputenv("KOLVATUR_TEST_BACKEND", "QPSQL");
    qputenv("PGHOST", address.toUtf8());
    qputenv("PGPORT", m_port.toUtf8());
    qputenv("PGUSER", "shopadmin");
}

void TestServerFullDisk::cleanupTestCase()
{
    if (!m_server.isEmpty())
        ClusterScript::run({QStringLiteral("stop"), m_server});
    m_disk.reset(); // after the server let go of its tablespace
}

void TestServerFullDisk::cleanup()
{
    if (m_disk)
        m_disk->free();
}

// The program on a new shop whose tables are on the small disk; its
// settings name the server, as an administrator's do.
std::unique_ptr<OrderFixture> TestServerFullDisk::startShop()
{
    return std::make_unique<OrderFixture>([this](const QString&) {
        Settings settings;
        settings.setValue(QLatin1String(Settings::DatabaseHost), address);
        settings.setValue(QLatin1String(Settings::DatabasePort), m_port);
        settings.sync();
        QSqlDatabase store = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("mover"));
        store.setHostName(address);
        store.setPort(m_port.toInt());
        store.setUserName(QStringLiteral("shopadmin"));
        store.setDatabaseName(settings.value(QLatin1String(Settings::DatabaseName)));
        if (!store.open())
            qFatal("%s", qPrintable(store.lastError().text()));
        QSqlQuery q(store);
        for (const QString& kind : {QStringLiteral("table"), QStringLiteral("index")})
            if (!q.exec(QStringLiteral("alter %1 all in tablespace pg_default set tablespace small").arg(kind)))
                qFatal("%s", qPrintable(q.lastError().text()));
        q.finish();
        store.close();
        store = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("mover"));
    });
}

// The disk to its last byte, then the pages of the tables a line, a client
// and the archive write to.
void TestServerFullDisk::fillServerDisk()
{
    QVERIFY(m_disk->fill());
    // The longest text each column takes. The order's filler lines are the
    // selected client's, so that his new line finds no room in their index either.
    for (const auto& [table, insert, longest] :
         {std::tuple{QStringLiteral("orderNow"), QStringLiteral("insert into orderNow (idcust, Firm, number, description, Kol, cena) values (1, 'F', 'N', :t, 1, 1)"), 100},
          std::tuple{QStringLiteral("orderAll"), QStringLiteral("insert into orderAll (idcust, Firm, number, description, Kol, cena, Date) values (5, 'F', 'N', :t, 1, 1, '2026-12-31 10:00:00')"), 100},
          std::tuple{QStringLiteral("customer"), QStringLiteral("insert into customer (Name, Lmane, Phone) values (:t, 'Заполнитель', '0')"), 15}}) {
        const QString failed = fillTable(table, insert, longest);
        QVERIFY2(failed.isEmpty(), qPrintable(insert + QStringLiteral(": ") + failed));
    }
}

void TestServerFullDisk::aWriteOnAFullServerDiskIsRefusedKeptAndDoneOnceFreed_data()
{
    QTest::addColumn<Write>("write");
    QTest::newRow("posted line") << Write::Post;
    QTest::newRow("client add") << Write::ClientAdd;
    QTest::newRow("archive move") << Write::ArchiveMove;
}

void TestServerFullDisk::aWriteOnAFullServerDiskIsRefusedKeptAndDoneOnceFreed()
{
    QFETCH(Write, write);
    const auto shop = startShop();
    OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
    OrderFixture::addLine(4, QStringLiteral("d1"), 4, 310);
    OrderFixture::selectClient(1);
    OrderFixture::reread();
    fillServerDisk();
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QStringList> before = whereEachLineIs();
    const int clients = OrderFixture::scalar(QStringLiteral("select count(*) from customer")).toInt();

    ModalAnswerer answerer;
    QStringList firstTry;
    // Tries the write, checks that the clerk's work is still there, frees the
    // disk and tries the same write again.
    const auto twice = [&](const std::function<void()>& act, const std::function<void()>& kept) {
        act();
        firstTry = answerer.texts();
        QCOMPARE(whereEachLineIs(), before);
        QCOMPARE(OrderFixture::scalar(QStringLiteral("select count(*) from customer")).toInt(), clients);
        kept();
        m_disk->free();
        act();
    };
    switch (write) {
    case Write::Post:
        OrderFixture::typeLine(QStringLiteral("typed"), 1, 70);
        twice([] { click(Form2->BitBtn12); },
              [] {
                  QCOMPARE(DataModule3->ADOTable2->state(), Dataset::State::Insert);
                  QCOMPARE(DataModule3->ADOTable2->value(QStringLiteral("description")).toString(), QStringLiteral("typed"));
              });
        QCOMPARE(linesIn(QStringLiteral("orderNow"), QStringLiteral("typed")), 1);
        break;
    case Write::ClientAdd:
        QVERIFY(Form2->unlockEditMode(QStringLiteral("123")));
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet1);
        answerer.queueAnswer(QMessageBox::Ok);
        answerer.queueAnswer(QMessageBox::No); // no car to add
        whileShown(answerer, &TForm2::BitBtn8Click, [&] {
            for (const auto& [edit, text] : {std::pair{Form4->LabeledEdit1, QStringLiteral("Пётр")},
                                             std::pair{Form4->LabeledEdit2, QStringLiteral("Полный")},
                                             std::pair{Form4->LabeledEdit3, QStringLiteral("89001112233")}}) {
                edit->selectAll();
                typeText(edit, text);
            }
            twice([] { click(Form4->BitBtn2); },
                  [] {
                      QVERIFY(Form4->isVisible());
                      QCOMPARE(Form4->LabeledEdit2->text(), QStringLiteral("Полный"));
                      QCOMPARE(Form4->LabeledEdit3->text(), QStringLiteral("89001112233"));
                  });
        });
        QCOMPARE(OrderFixture::scalar(QStringLiteral("select count(*) from customer where Lmane = 'Полный'")).toInt(), 1);
        break;
    case Write::ArchiveMove:
        twice([] { click(Form2->BitBtn10); },
              [] {
                  QCOMPARE(DataModule3->DataSource5->dataSet(), DataModule3->ADOTable2);
                  QVERIFY(Form2->DBNavigator3->button(DBNavigator::Insert)->isEnabled());
              });
        QCOMPARE(linesIn(QStringLiteral("orderAll"), QStringLiteral("a1")), 1);
        QCOMPARE(linesIn(QStringLiteral("orderAll"), QStringLiteral("d1")), 1);
        QCOMPARE(OrderFixture::scalar(QStringLiteral("select count(*) from orderNow")).toInt(), 0);
        break;
    }
    // Nothing half-written, then or after: each line in one table, once.
    const QMap<QString, QStringList> after = whereEachLineIs();
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!it.key().startsWith(QLatin1Char('f')))
            QVERIFY2(it.value().size() == 1, qPrintable(it.key() + QStringLiteral(": ") + it.value().join(QLatin1Char(','))));

    QVERIFY(!firstTry.isEmpty());
    const QString message = firstTry.last();
    const QString database = Settings().value(QLatin1String(Settings::DatabaseName));
    QVERIFY2(message.contains(QStringLiteral("The disk of the server %1 holding %2 is full: nothing was stored").arg(address, database)),
             qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("No space left on device")), qPrintable(message)); // the server's own words
    for (const QString& text : answerer.texts().mid(firstTry.size()))
        QVERIFY2(!text.contains(QLatin1String("full")), qPrintable(text));
}

// Last: the server goes. The clerk is told the connection to it was lost,
// naming it, and not that its disk is full.
void TestServerFullDisk::aStoppedServerIsLostNotFull()
{
    const auto shop = startShop();
    OrderFixture::selectClient(1);
    QVERIFY(ClusterScript::run({QStringLiteral("stop"), m_server}).isEmpty());
    OrderFixture::typeLine(QStringLiteral("typed"), 1, 70);
    ModalAnswerer answerer;
    click(Form2->BitBtn12);
    QCOMPARE(answerer.count(), 1);
    const QString message = answerer.lastText();
    const QString database = Settings().value(QLatin1String(Settings::DatabaseName));
    QVERIFY2(message.contains(QStringLiteral("The connection to the server of %1 (%2) was lost").arg(database, address)), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("full")), qPrintable(message));
    QCOMPARE(DataModule3->ADOTable2->state(), Dataset::State::Insert);
}

KOLVATUR_TEST_MAIN(TestServerFullDisk)
#include "tst_server_full_disk.moc"
