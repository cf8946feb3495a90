// Every write of the windows on a store that cannot grow: the clerk is told
// that the disk holding that store is full, neither store changes, what the
// clerk typed or chose stays, and the same action works once space is freed,
// without a restart. A store is made full with SQLite's max_page_count on the
// program's own connection (the limit is per connection); the menu's backup
// and one post put their folder on a real 4 MB tmpfs filled to the last byte.
// A server's disk is the server's own and is not filled here.
#include "ClientsTab.h"
#include "DBEdit.h"
#include "DBNavigator.h"
#include "FileDialogChoice.h"
#include "KolvaturTestMain.h"
#include "LabeledEdit.h"
#include "ModalAnswerer.h"
#include "OrderFixture.h"
#include "PictureButton.h"
#include "ShopFixture.h"
#include "SmallDisk.h"
#include "Startup.h"
#include "TypeText.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "WhileShown.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

namespace {
enum class Write { ClientAdd, CarAdd, ClientDelete, CarDelete, PanelClient, PanelCar };
enum class Store { Shop, Cars };
}
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Store)

class FullDiskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_shop;

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    static void type(QLineEdit* e, const QString& text)
    {
        e->selectAll();
        typeText(e, text);
    }
    static Connection* connectionOf(Store s) { return s == Store::Shop ? DataModule3->ADOConnection1 : DataModule3->kolvatur; }

    // Every row of every table of the store, and SQLite's verdict on the
    // file: a change stored in part, or an audit row without its change, shows.
    static QStringList contentsOf(Connection* c)
    {
        QSqlQuery q(c->database());
        QStringList out;
        for (const TableSpec& table : c->schema().tables()) {
            if (!q.exec(QStringLiteral("select * from %1 order by 1").arg(table.name)))
                return {q.lastError().text()};
            while (q.next()) {
                QStringList row{table.name};
                for (int f = 0; f < q.record().count(); ++f)
                    row << q.value(f).toString();
                out << row.join(QLatin1Char('|'));
            }
        }
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
            return {q.lastError().text()};
        out << q.value(0).toString();
        return out;
    }
    static QStringList bothStores() { return contentsOf(DataModule3->ADOConnection1) + contentsOf(DataModule3->kolvatur); }

    // Fills `table` with rows of `column` until not even a one-letter row
    // fits, so no write that adds to it finds room in the pages it has.
    static void fillTable(QSqlQuery& q, const QString& table, const QString& column, int longest)
    {
        for (int length = longest; length >= 1; length /= 4) {
            q.prepare(QStringLiteral("insert into %1 (%2) values (?)").arg(table, column));
            q.bindValue(0, QString(length, QLatin1Char('f')));
            while (q.exec()) {
            }
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("13")); // SQLITE_FULL
        }
    }

    // The store as on a full disk: no page may be added, and the room left
    // in the pages of its table and of its audit log taken by filler rows.
    // Only the log is filled when `logOnly`: a change that fits in its row
    // must then fail because its audit row does not.
    static void fill(Store s, bool logOnly = false)
    {
        QSqlQuery q(connectionOf(s)->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(q.value(0).toInt())));
        if (!logOnly) {
            if (s == Store::Shop)
                fillTable(q, QStringLiteral("customer"), QStringLiteral("Name"), 15);
            else
                fillTable(q, QStringLiteral("kolvaturParadox"), QStringLiteral("Model"), 30);
        }
        fillTable(q, QStringLiteral("audit"), QStringLiteral("OldValue"), 400);
    }
    static void free(Store s)
    {
        QSqlQuery q(connectionOf(s)->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
    }

    static int clientRow(int number)
    {
        Dataset* clients = DataModule3->ADOQuery1;
        for (int r = 0; r < clients->recordCount(); ++r)
            if (clients->value(r, clients->fieldIndex(QStringLiteral("Номер"))).toInt() == number)
                return r;
        return -1;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QVariant scalar(Connection* c, const QString& sql)
    {
        QSqlQuery q(c->database());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private slots:
    void init()
    {
        if (QTest::currentTestFunction() == QLatin1String("aLineOnARealFullDiskIsKeptAndPostedOnceSpaceIsFreed"))
            return; // it starts on its own disk
        m_shop = std::make_unique<ShopFixture>();
        QVERIFY(startOnClientsTab(*m_shop));
        ModalAnswerer answerer;
        QVERIFY(Form2->unlockEditMode(QStringLiteral("123")));
        // A client without cars, so that deleting him asks for no car.
        DataModule3->ADOConnection1->exec(QStringLiteral("test"),
                                          QStringLiteral("insert into customer (Idcust, Name, Lmane, Phone) values (40, 'Без', 'Машины', '555')"));
        DataModule3->ADOQuery1->close();
        DataModule3->ADOQuery1->open();
    }
    void cleanup()
    {
        Startup::destroyAll();
        m_shop.reset();
    }

    void aWriteOnAFullStoreSaysWhichDiskKeepsTheChangeAndWorksOnceFreed_data()
    {
        QTest::addColumn<Write>("write");
        QTest::addColumn<Store>("full");
        QTest::addColumn<bool>("logOnly");
        QTest::newRow("client add") << Write::ClientAdd << Store::Shop << false;
        QTest::newRow("car add") << Write::CarAdd << Store::Cars << false;
        QTest::newRow("client delete") << Write::ClientDelete << Store::Shop << false;
        QTest::newRow("client delete, its car on a full car store") << Write::ClientDelete << Store::Cars << false;
        QTest::newRow("car delete") << Write::CarDelete << Store::Cars << false;
        QTest::newRow("edit panel, client field") << Write::PanelClient << Store::Shop << false;
        QTest::newRow("edit panel, car field") << Write::PanelCar << Store::Cars << false;
        QTest::newRow("audit row does not fit, client field") << Write::PanelClient << Store::Shop << true;
        QTest::newRow("audit row does not fit, car field") << Write::PanelCar << Store::Cars << true;
    }
    void aWriteOnAFullStoreSaysWhichDiskKeepsTheChangeAndWorksOnceFreed()
    {
        QFETCH(Write, write);
        QFETCH(Store, full);
        QFETCH(bool, logOnly);
        // The client written: one without cars on the shop store, one with a car on the car store.
        const int client = full == Store::Cars ? 2 : 40;
        QVERIFY(clientRow(client) >= 0);
        DataModule3->ADOQuery1->moveTo(clientRow(client));
        fill(full, logOnly);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = bothStores();
        const QString location = connectionOf(full)->location();

        // Tries the write, checks that the clerk's work is still there, frees
        // the store and tries the same write again.
        ModalAnswerer answerer;
        QStringList firstTry;
        const auto twice = [&](const std::function<void()>& act, const std::function<void()>& kept) {
            act();
            firstTry = answerer.texts();
            QCOMPARE(bothStores(), before);
            kept();
            free(full);
            act();
        };
        switch (write) {
        case Write::ClientAdd:
            answerer.queueAnswer(QMessageBox::Ok);
            answerer.queueAnswer(QMessageBox::No); // no car to add
            whileShown(answerer, &TForm2::BitBtn8Click, [&] {
                type(Form4->LabeledEdit1, QStringLiteral("Пётр"));
                type(Form4->LabeledEdit2, QStringLiteral("Полный"));
                type(Form4->LabeledEdit3, QStringLiteral("89001112233"));
                twice([] { click(Form4->BitBtn2); },
                      [] {
                          QVERIFY(Form4->isVisible());
                          QCOMPARE(Form4->LabeledEdit2->text(), QStringLiteral("Полный"));
                          QCOMPARE(Form4->LabeledEdit3->text(), QStringLiteral("89001112233"));
                      });
            });
            QCOMPARE(scalar(DataModule3->ADOConnection1, QStringLiteral("select count(*) from customer where Lmane = 'Полный'")).toInt(), 1);
            break;
        case Write::CarAdd:
            whileShown(answerer, &TForm2::BitBtn9Click, [&] {
                type(Form4->LabeledEdit5, QStringLiteral("Газель"));
                type(Form4->LabeledEdit6, QStringLiteral("X96330200D1234567"));
                twice([] { click(Form4->BitBtn1); },
                      [] {
                          QVERIFY(Form4->isVisible());
                          QCOMPARE(Form4->LabeledEdit5->text(), QStringLiteral("Газель"));
                          QCOMPARE(Form4->LabeledEdit6->text(), QStringLiteral("X96330200D1234567"));
                      });
            });
            QCOMPARE(scalar(DataModule3->kolvatur, QStringLiteral("select count(*) from kolvaturParadox where Vin = 'X96330200D1234567'")).toInt(), 1);
            break;
        case Write::ClientDelete:
            whileShown(answerer, &TForm2::BitBtn11Click, [&] {
                click(Form5->BitBtn1);
                const int clients = DataModule3->ADOQuery1->recordCount();
                twice([] { click(Form5->BitBtn3); },
                      [&] {
                          QCOMPARE(DataModule3->ADOQuery1->recordCount(), clients);
                          QCOMPARE(DataModule3->ADOQuery1->value(QStringLiteral("Номер")).toInt(), client);
                      });
            });
            QCOMPARE(scalar(DataModule3->ADOConnection1, QStringLiteral("select count(*) from customer where Idcust = %1").arg(client)).toInt(), 0);
            break;
        case Write::CarDelete:
            whileShown(answerer, &TForm2::BitBtn11Click, [&] {
                click(Form5->BitBtn2);
                const int cars = DataModule3->Table1->recordCount();
                twice([] { click(Form5->BitBtn4); }, [&] { QCOMPARE(DataModule3->Table1->recordCount(), cars); });
            });
            QCOMPARE(scalar(DataModule3->kolvatur, QStringLiteral("select count(*) from kolvaturParadox where IdCust = %1").arg(client)).toInt(), 0);
            break;
        case Write::PanelClient:
        case Write::PanelCar: {
            const bool car = write == Write::PanelCar;
            DBEdit* edit = car ? Form2->DBEdit8 : Form2->DBEdit3;
            const QString typed = car ? QStringLiteral("CVT") : QStringLiteral("89990001122");
            type(edit, typed);
            twice([] { click(Form2->BitBtn4); },
                  [&] {
                      QCOMPARE(edit->text(), typed);
                      QCOMPARE((car ? DataModule3->Table1 : DataModule3->ADOQuery1)->state(), Dataset::State::Edit);
                  });
            const QString stored = car ? QStringLiteral("select KPP from kolvaturParadox where IdCust = %1").arg(client)
                                       : QStringLiteral("select Phone from customer where Idcust = %1").arg(client);
            QCOMPARE(scalar(connectionOf(full), stored).toString(), typed);
            break;
        }
        }
        QVERIFY(!firstTry.isEmpty());
        const QString message = firstTry.last();
        QVERIFY2(message.contains(QStringLiteral("The disk holding %1 is full").arg(location)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("nothing was stored")), qPrintable(message));
        // The second try showed no error.
        for (const QString& text : answerer.texts().mid(firstTry.size()))
            QVERIFY2(!text.contains(QStringLiteral("full")), qPrintable(text));
    }

    // The menu's backup onto a real full disk: the clerk is told which disk,
    // the earlier backup of that name stays byte for byte with nothing beside
    // it, and once space is freed the same command writes the backup.
    void theMenuBackupOntoAFullDiskKeepsTheEarlierFile()
    {
        SmallDisk disk(m_shop->path(QStringLiteral("backups")));
        REQUIRE_SMALL_DISK(disk);
        const QString archive = QDir(disk.folder()).filePath(QStringLiteral("menu.kbak"));
        ModalAnswerer answerer(QMessageBox::Yes); // the dialog asks before it replaces the file
        // Accepted from the dialog's own loop, so that the answerer is free to
        // answer its question whether to replace the file.
        answerer.setDialogHandler([&archive](QWidget* w) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                // Typed into the name field and accepted in one go: the dialog
                // reads its folder in the background and selects its suggested
                // name once done, which could come between a selection and the accept.
                QTimer::singleShot(0, dialog, [dialog, &archive] {
                    FileDialogChoice::type(dialog, archive);
                    static_cast<QDialog*>(dialog)->accept();
                });
            }
        });
        auto* backup = Form2->findChild<QAction*>(QStringLiteral("BackupMenu"));
        QVERIFY(backup);
        backup->trigger();
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("Резервная копия записана")), qPrintable(answerer.lastText()));
        const QByteArray earlier = readFile(archive);
        DataModule3->ADOConnection1->exec(QStringLiteral("test"), QStringLiteral("update customer set Name = 'Другое' where Idcust = 1"));
        QVERIFY(disk.fill());

        backup->trigger();
        QVERIFY2(answerer.lastText().contains(QStringLiteral("The disk holding %1 is full").arg(QDir::toNativeSeparators(disk.folder()))),
                 qPrintable(answerer.lastText()));
        QCOMPARE(readFile(archive), earlier);
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"filler", "menu.kbak"}));

        disk.free();
        backup->trigger();
        QVERIFY2(answerer.lastText().startsWith(QStringLiteral("Резервная копия записана")), qPrintable(answerer.lastText()));
        QVERIFY(readFile(archive) != earlier);
    }

    // The stores on a real disk filled to the last byte: SQLite cannot even
    // write its journal. The typed line is refused with the disk named, stays
    // in the grid, and is posted once the filler is removed.
    void aLineOnARealFullDiskIsKeptAndPostedOnceSpaceIsFreed()
    {
        std::unique_ptr<SmallDisk> disk;
        OrderFixture shop([&disk](const QString& stores) { disk = std::make_unique<SmallDisk>(stores); });
        // The program lets go of the stores before the disk goes, and the disk before the shop's folder.
        const auto unmount = qScopeGuard([&disk] {
            Startup::destroyAll();
            disk.reset();
        });
        REQUIRE_SMALL_DISK(*disk);
        OrderFixture::addLine(1, QStringLiteral("a1"), 2, 450);
        OrderFixture::selectClient(1);
        OrderFixture::reread();
        const QStringList before = bothStores();
        QVERIFY(disk->fill());
        OrderFixture::typeLine(QStringLiteral("typed"), 1, 70);
        ModalAnswerer answerer;
        click(Form2->BitBtn12);
        QCOMPARE(answerer.count(), 1);
        const QString store = DataModule3->ADOConnection1->location();
        QVERIFY2(answerer.lastText().contains(QStringLiteral("The disk holding %1 is full").arg(store)), qPrintable(answerer.lastText()));
        QCOMPARE(DataModule3->ADOTable2->state(), Dataset::State::Insert);
        QCOMPARE(DataModule3->ADOTable2->value(QStringLiteral("description")).toString(), QStringLiteral("typed"));
        disk->free();
        QCOMPARE(bothStores(), before);

        click(Form2->BitBtn12);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(OrderFixture::scalar(QStringLiteral("select count(*) from orderNow where description = 'typed'")).toInt(), 1);
    }
};

KOLVATUR_TEST_MAIN(FullDiskTest)
#include "tst_full_disk.moc"
