// kolvatur-admin import-cars, run for real on a throwaway shop with Paradox
// tables this test writes through pxlib, text in the tables' DOS or Windows
// Cyrillic code page.
#include "Connection.h"
#include "Dataset.h"
#include "KolvaturTestMain.h"
#include "ParadoxFile.h"
#include "ShopFixture.h"
#include "SmallDisk.h"
#include "Strace.h"
#include "StoreSchema.h"
#include "TestBackend.h"
#include "Unit3.h"

#include <QProcess>

namespace {
// Writes small Paradox tables, runs the real import on them in a child process, and judges it by
// exit code, output and the cars stored before and after. A test usually takes a snapshot with
// `storedCars`, imports, and compares a second snapshot with the first. Starting and waiting are
// separate steps, so that two imports can run side by side; `importCars` joins them for the other
// tests. All of them work on the shop in `m_shop`, which is made anew for each test and data row.
// The same tests serve a server store or a SQLite one, except those that need a full local disk.
struct StoredCar {
    QString model, vin, dvs, kpp;
    double client;
    // Compares all five members, which is what lets QCOMPARE work on whole lists of cars.
    bool operator==(const StoredCar&) const = default;
};

// QCOMPARE finds this by its argument type and prints the differing cars with it. QTest frees the
// returned string.
char* toString(const StoredCar& c)
{
    return QTest::toString(QStringLiteral("%1|%2|%3|%4|%5").arg(c.model, c.vin, c.dvs, c.kpp).arg(c.client));
}
}

class ImportCarsTest : public QObject {
    Q_OBJECT

private:
    // Valid from `init` to `cleanup`; the helpers use it without checking, so they may be called
    // only from within a test.
    std::unique_ptr<ShopFixture> m_shop;

    // The two streams are kept apart because the tests expect refused rows and totals in `out`,
    // but the reason an import failed in `err`.
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };

    // Under `wrapper` (strace and its options) when one is given.
    void startImport(QProcess& p, const QString& file, const QStringList& wrapper = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_shop->path(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        const QStringList args{QStringLiteral(KOLVATUR_ADMIN), QStringLiteral("import-cars"), file};
        // The first word is the program and the rest its arguments. Without a wrapper that is
        // kolvatur-admin itself; with one, strace is started and gets kolvatur-admin and its
        // arguments at the end of its own.
        const QStringList command = wrapper + args;
        p.start(command.first(), command.mid(1));
    }

    static Run finished(QProcess& p)
    {
        // A program that hangs for two minutes, does not start or crashes yields -1, which matches
        // neither the 0 nor the 1 the tests look for.
        if (!p.waitForFinished(120000))
            return {-1, {}, QStringLiteral("kolvatur-admin did not finish")};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    Run importCars(const QString& file, const QStringList& wrapper = {}) const
    {
        QProcess p;
        startImport(p, file, wrapper);
        return finished(p);
    }

    // A car table of `count` cars of the demo shop's clients, each with a VIN of its own.
    QString manyCars(int count) const
    {
        QList<QVariantList> rows;
        // The number is padded to 14 digits, which with "XTA" fills the 17 characters of the Vin
        // field. Car 40, for example, gets XTA00000000000040 and client 40 % 6 + 1 = 5; the
        // clients run from 1 to 6.
        for (int i = 0; i < count; ++i)
            rows.push_back({QStringLiteral("Лада %1").arg(i), QStringLiteral("XTA%1").arg(i, 14, 10, QLatin1Char('0')), i % 6 + 1});
        const QString file = m_shop->path(QStringLiteral("MANY.DB"));
        writeParadox(file, {{"Model", pxfAlpha, 30}, {"Vin", pxfAlpha, 17}, {"IdCust", pxfLong, 4}}, 866, rows);
        return file;
    }

    QList<StoredCar> storedCars() const
    {
        // A new connection for each call, closed on return, so the list shows what the store holds
        // now and nothing stays open while an import runs.
        Connection cars(QStringLiteral("check-cars"), carStoreParams(*m_shop->settings), StoreSchema::cars());
        cars.open();
        Dataset table(QStringLiteral("cars"), &cars);
        table.setTableName(QStringLiteral("kolvaturParadox"));
        table.open();
        QList<StoredCar> list;
        for (int r = 0; r < table.recordCount(); ++r) {
            // Fields are looked up by name, so the order of the store's columns does not matter.
            auto text = [&](const char* f) { return table.value(r, table.fieldIndex(QLatin1String(f))).toString(); };
            list.push_back({text("Model"), text("Vin"), text("DVS"), text("KPP"),
                            table.value(r, table.fieldIndex(QStringLiteral("IdCust"))).toDouble()});
        }
        return list;
    }

private slots:
    // QTest calls this before each test function and again for each of its data rows, so no case
    // sees cars that another one imported.
    void init() { m_shop = std::make_unique<ShopFixture>(); }
    void cleanup() { m_shop.reset(); }

    void goodRowsAreStoredBadRowsNamedAndASecondRunAddsNothing_data()
    {
        QTest::addColumn<int>("codePage");
        // The Paradox field type of IdCust, which decides below how the client numbers are
        // written.
        QTest::addColumn<char>("clientType");
        QTest::newRow("DOS code page, client as a number") << 866 << char(pxfNumber);
        QTest::newRow("Windows code page, client as text") << 1251 << char(pxfAlpha);
    }

    // Of the seven rows, 1, 5 and 7 are stored, 2, 3 and 4 refused, and 6 is already there. On the
    // second run the three stored ones count as present too, making four.
    void goodRowsAreStoredBadRowsNamedAndASecondRunAddsNothing()
    {
        QFETCH(int, codePage);
        QFETCH(char, clientType);
        const bool clientIsText = clientType == pxfAlpha;
        // As text the number has a blank on either side, so client 3 is written " 3 " and must
        // still be stored as 3.
        auto client = [&](int n) { return clientIsText ? QVariant(QStringLiteral(" %1 ").arg(n)) : QVariant(double(n)); };
        // Field names in other letter cases than the store's, fields wider
        // than the store's columns, and a field the store has no column for.
        const QList<PxField> fields = {{"IDCAR", pxfLong, 4},   {"model", pxfAlpha, 40}, {"VIN", pxfAlpha, 25},
                                       {"Dvs", pxfAlpha, 12},   {"kpp", pxfAlpha, 6},    {"idcust", clientType, clientIsText ? 10 : 8},
                                       {"Colour", pxfAlpha, 10}};
        const QString longModel = QStringLiteral("Лада Калина Спорт универсал тёмно-синяя");
        // The model has 39 characters: too long for the store's 30, yet within the table's 40, so
        // it reaches the import uncut.
        QVERIFY(longModel.size() > 30 && longModel.size() <= 40);
        const QList<QVariantList> rows = {
            {1, QStringLiteral("Лада Приора"), QStringLiteral("XTA21700080123456"), QStringLiteral("ВАЗ-21126"), QStringLiteral("МКПП"), client(3), QStringLiteral("синий")},
            {2, QStringLiteral("Kia Rio"), QStringLiteral("Z94CB41AAGR1234567890"), QStringLiteral("G4FC"), QStringLiteral("АКПП"), client(1), QVariant()},
            {3, longModel, QStringLiteral("XTA11183080123457"), QStringLiteral("ВАЗ-11183"), QStringLiteral("МКПП"), client(2), QVariant()},
            {4, QStringLiteral("Москвич 412"), QVariant(), QStringLiteral("УЗАМ-412"), QVariant(),
             clientIsText ? QVariant(QStringLiteral("абв")) : QVariant(0.0), QVariant()},
            {5, QStringLiteral("ГАЗель Next"), QVariant(), QStringLiteral("УМЗ"), QVariant(), client(2), QVariant()},
            // The demo shop's first car, stored already.
            {6, QStringLiteral("Лада Веста"), QStringLiteral("XTAGFK330JY123456"), QStringLiteral("21129"), QStringLiteral("МКПП"), client(1), QVariant()},
            // The same VIN under another client is another car.
            {7, QStringLiteral("Лада Веста"), QStringLiteral("XTAGFK330JY123456"), QStringLiteral("21129"), QStringLiteral("МКПП"), client(4), QVariant()},
        };
        const QString file = m_shop->path(QStringLiteral("OLDCARS.DB"));
        writeParadox(file, fields, codePage, rows);
        // A failed check inside a helper ends only that helper, so the test has to stop here
        // itself and not import a half-written table.
        if (QTest::currentTestFailed())
            return;
        const QList<StoredCar> before = storedCars();

        const Run first = importCars(file);
        // Refused rows do not make the import fail: it exits with 0 and names them in its output.
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        // A client that is text is quoted in the message; a numeric 0 counts as no client number
        // at all.
        const QString badClient = clientIsText ? QStringLiteral("Row 4 refused: IdCust \"абв\" is not a client number")
                                               : QStringLiteral("Row 4 refused: no client number in IdCust");
        for (const QString& line :
             {QStringLiteral("Row 2 refused: Vin \"Z94CB41AAGR1234567890\" has 21 characters; the car store keeps at most 17"),
              QStringLiteral("Row 3 refused: Model \"%1\" has %2 characters; the car store keeps at most 30").arg(longModel).arg(longModel.size()),
              badClient, QStringLiteral("Fields not imported: IDCAR, Colour"),
              QStringLiteral("Stored 3, skipped as already present 1, refused 3 (rows 2, 3, 4).")})
            QVERIFY2(first.out.contains(line), qPrintable(first.out));

        // Relies on new cars being listed after those already stored, so cutting off the old count
        // leaves just the added ones, in the order of the table.
        const QList<StoredCar> added = storedCars().mid(before.size());
        const QList<StoredCar> expected = {
            {QStringLiteral("Лада Приора"), QStringLiteral("XTA21700080123456"), QStringLiteral("ВАЗ-21126"), QStringLiteral("МКПП"), 3},
            {QStringLiteral("ГАЗель Next"), QString(), QStringLiteral("УМЗ"), QString(), 2},
            {QStringLiteral("Лада Веста"), QStringLiteral("XTAGFK330JY123456"), QStringLiteral("21129"), QStringLiteral("МКПП"), 4},
        };
        QCOMPARE(added, expected);
        QCOMPARE(storedCars().mid(0, before.size()), before);

        const Run second = importCars(file);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        // Rows 1, 5, 6 and 7 are now present. Row 5 has no Vin, so a car must be recognised
        // without one as well.
        QVERIFY2(second.out.contains(QStringLiteral("Stored 0, skipped as already present 4, refused 3 (rows 2, 3, 4).")),
                 qPrintable(second.out));
        QCOMPARE(storedCars().size(), before.size() + 3);
    }

    void aFileThatCannotBeImportedIsNamedAndNothingIsStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: the file is a Paradox table without a client field
        QTest::addColumn<QString>("message");
        // This name is also tested for below: the file is deliberately never created.
        QTest::newRow("no such file") << QStringLiteral("missing.db") << QByteArray() << QStringLiteral("there is no such file");
        QTest::newRow("not a Paradox table") << QStringLiteral("notes.db") << QByteArray("Model,Vin\r\nЛада,XTA\r\n")
                                             << QStringLiteral("cannot be read as a Paradox table");
        QTest::newRow("no client field") << QStringLiteral("noowner.db") << QByteArray()
                                         << QStringLiteral("noowner.db has no field IdCust");
    }

    void aFileThatCannotBeImportedIsNamedAndNothingIsStored()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString file = m_shop->path(name);
        // Three cases: given bytes are written as they are, missing.db is left out, and any other
        // name becomes a sound table that lacks IdCust.
        if (!content.isEmpty()) {
            QFile f(file);
            // `f` is closed at the end of this block, so the bytes are in the file before the
            // import reads it.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        } else if (name != QLatin1String("missing.db")) {
            writeParadox(file, {{"Model", pxfAlpha, 30}, {"Vin", pxfAlpha, 17}}, 866,
                         {{QStringLiteral("Нива"), QStringLiteral("XTA21214080123458")}});
        }
        const QList<StoredCar> before = storedCars();
        const Run run = importCars(file);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(storedCars(), before);
    }

    void aRowIsRefusedWithItsReason_data()
    {
        // A QVariant, so that one row can give raw bytes and the other ordinary text.
        QTest::addColumn<QVariant>("model");
        QTest::addColumn<int>("client");
        QTest::addColumn<QString>("reason");
        // 0x98 is the one byte code page 1251 gives no letter.
        QTest::newRow("a byte without a letter") << QVariant(QByteArray("\xcb\xe0\xe4\xe0\x98")) << 1
                                                 << QStringLiteral("Model holds characters that code page 1251 does not have");
        QTest::newRow("a client the shop does not have") << QVariant(QStringLiteral("Лада")) << 99
                                                         << QStringLiteral("IdCust 99: the shop has no such client");
    }

    void aRowIsRefusedWithItsReason()
    {
        QFETCH(QVariant, model);
        QFETCH(int, client);
        QFETCH(QString, reason);
        const QString file = m_shop->path(QStringLiteral("ONE.DB"));
        // The good row comes first and has to be stored even though the next one is refused. The
        // table has no IDCAR field, so "Row 2" in the output is the row's place in the table,
        // counted from 1.
        writeParadox(file, {{"Model", pxfAlpha, 30}, {"Vin", pxfAlpha, 17}, {"IdCust", pxfLong, 4}}, 1251,
                     {{QStringLiteral("Нива"), QStringLiteral("XTA21214080123458"), 2}, {model, QStringLiteral("XTA21214080123459"), client}});
        if (QTest::currentTestFailed())
            return;
        const QList<StoredCar> before = storedCars();
        const Run run = importCars(file);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Row 2 refused: ") + reason), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("Stored 1, skipped as already present 0, refused 1 (rows 2).")), qPrintable(run.out));
        // The table has no DVS or KPP field, so both come back empty.
        QCOMPARE(storedCars().mid(before.size()),
                 QList<StoredCar>({{QStringLiteral("Нива"), QStringLiteral("XTA21214080123458"), QString(), QString(), 2}}));
    }

    // Headers that kept pxlib's open busy for ever, found by changing single
    // bytes of a good table.
    void aTableWhoseHeaderDoesNotOpenIsRefused_data()
    {
        // Where in the file one byte is replaced, and the value put there.
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("byte");
        QTest::newRow("a huge field count") << 0x22 << 0x80;
        QTest::newRow("the first encryption word") << 0x25 << 0x01;
        QTest::newRow("the second encryption word") << 0x5c << 0x01;
    }

    void aTableWhoseHeaderDoesNotOpenIsRefused()
    {
        QFETCH(int, offset);
        QFETCH(int, byte);
        const QString file = manyCars(20);
        if (QTest::currentTestFailed())
            return;
        QFile f(file);
        // ReadWrite keeps the rest of the table; WriteOnly alone would cut the file to nothing
        // first.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(offset) && f.putChar(char(byte)));
        // Closing writes out the buffered byte. Without it the import could still read the
        // undamaged header.
        f.close();
        const QList<StoredCar> before = storedCars();
        const Run run = importCars(file);
        // An import stuck on the header would give -1 after the two minutes, so 1 also shows that
        // it ended by itself.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("cannot be read as a Paradox table: its header is damaged")), qPrintable(run.err));
        QCOMPARE(storedCars(), before);
    }

    // Each import looks the stored cars up before it writes: a second one
    // beside it must wait, or both would store every car.
    void twoImportsAtOnceStoreEachCarOnce()
    {
        const int count = 3000;
        const QString file = manyCars(count);
        if (QTest::currentTestFailed())
            return;
        const qsizetype before = storedCars().size();
        QProcess first, second;
        // Both are started before either is waited for; two calls of `importCars` would run one
        // after the other and prove nothing about waiting.
        startImport(first, file);
        startImport(second, file);
        const Run a = finished(first);
        const Run b = finished(second);
        QVERIFY2(a.exitCode == 0, qPrintable(a.err));
        QVERIFY2(b.exitCode == 0, qPrintable(b.err));
        QCOMPARE(storedCars().size(), before + count);
        const QString once = QStringLiteral("Stored %1, skipped as already present 0").arg(count);
        const QString again = QStringLiteral("Stored 0, skipped as already present %1").arg(count);
        // Which import gets in first is left open, but one must store all 3000 cars and the other
        // find all 3000 present.
        QVERIFY2((a.out.contains(once) && b.out.contains(again)) || (a.out.contains(again) && b.out.contains(once)),
                 qPrintable(a.out + b.out));
    }

    // The store itself refuses one car after others were written (here a
    // trigger the test adds; in a shop, a check or a full disk).
    void aCarTheStoreRefusesPartWayStoresNothing()
    {
        const QString file = manyCars(50);
        if (QTest::currentTestFailed())
            return;
        {
            Connection cars(QStringLiteral("refuse-one"), carStoreParams(*m_shop->settings), StoreSchema::cars());
            cars.open();
            // The Vin that `manyCars` gives to i = 40, the 41st of the 50 cars, so forty rows come
            // before the refusal.
            const QString vin = QStringLiteral("XTA00000000000040");
            if (TestBackend::onServer()) {
                // The function has to exist before the trigger that names it. Returning NEW lets
                // the other cars through, and PostgreSQL folds unquoted names to lower case, hence
                // the spelling here.
                cars.exec(QStringLiteral("test"), QStringLiteral("CREATE FUNCTION refuse_one() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                                                 "IF NEW.vin = '%1' THEN RAISE EXCEPTION 'car refused'; END IF; RETURN NEW; END $f$")
                                                      .arg(vin));
                cars.exec(QStringLiteral("test"),
                          QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON kolvaturparadox FOR EACH ROW EXECUTE FUNCTION refuse_one()"));
            } else {
                // ABORT undoes just the statement that failed and leaves the transaction open, so
                // cars inserted earlier in it disappear only if the import rolls back.
                cars.exec(QStringLiteral("test"), QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON kolvaturParadox "
                                                                 "WHEN new.Vin = '%1' BEGIN SELECT RAISE(ABORT, 'car refused'); END")
                                                      .arg(vin));
            }
        }
        const QList<StoredCar> before = storedCars();
        const Run run = importCars(file);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("car refused")), qPrintable(run.err));
        QCOMPARE(storedCars(), before);
    }

    // The stores on a real disk filled to the last byte: the import names the
    // disk, stores no car and leaves no journal; once the filler is removed
    // the same import stores them all.
    void aFullDiskStoresNoCarAndNamesTheDisk()
    {
        if (TestBackend::onServer())
            QSKIP("a server's disk is the server's own: only a SQLite store is filled here");
        // Written outside the data folder and before that folder's disk is filled, so the table
        // itself is complete.
        const QString file = manyCars(50);
        if (QTest::currentTestFailed())
            return;
        SmallDisk disk(m_shop->path(QStringLiteral("data")));
        REQUIRE_SMALL_DISK(disk);
        const QList<StoredCar> before = storedCars();
        const QFileInfo store(carStoreParams(*m_shop->settings).database);
        const QStringList files = QDir(store.absolutePath()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(disk.fill());

        const Run full = importCars(file);
        QCOMPARE(full.exitCode, 1);
        // The message has to give the store's full path with the platform's separators, not just
        // say that a disk is full.
        QVERIFY2(full.err.contains(QStringLiteral("The disk holding %1 is full").arg(QDir::toNativeSeparators(store.absoluteFilePath()))),
                 qPrintable(full.err));
        QCOMPARE(storedCars(), before);
        QCOMPARE(QDir(store.absolutePath()).entryList(QDir::Files | QDir::Hidden), files);

        disk.free();
        const Run freed = importCars(file);
        QVERIFY2(freed.exitCode == 0, qPrintable(freed.err));
        // All 50 cars are new this time, which shows that the failed run left none behind to be
        // skipped.
        QCOMPARE(storedCars().size(), before.size() + 50);
    }

    // A disk may also refuse the sync of a commit for want of room (delayed
    // allocation, a network disk): SQLite calls that an I/O error, and the
    // administrator is told the disk is full all the same.
    void aSyncRefusedForWantOfRoomIsAFullDisk()
    {
        if (TestBackend::onServer())
            QSKIP("a server's disk is the server's own: only a SQLite store is tried");
        REQUIRE_STRACE(strace);
        const QString file = manyCars(5);
        if (QTest::currentTestFailed())
            return;
        const QList<StoredCar> before = storedCars();
        // `-f` follows child processes and threads, and `-o /dev/null` keeps the trace out of the
        // error output read below. The injection makes each fsync and fdatasync fail with ENOSPC
        // while ordinary writes still succeed. strace passes on the exit code of the program it
        // runs, so the 1 expected next is the import's own.
        const Run full = importCars(file, {strace, QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                           QStringLiteral("inject=fsync,fdatasync:error=ENOSPC")});
        QCOMPARE(full.exitCode, 1);
        const QString store = QDir::toNativeSeparators(QFileInfo(carStoreParams(*m_shop->settings).database).absoluteFilePath());
        QVERIFY2(full.err.contains(QStringLiteral("The disk holding %1 is full").arg(store)), qPrintable(full.err));
        // Read by the test process, which does not run under strace, so its own file calls are not
        // affected.
        QCOMPARE(storedCars(), before);
    }
};

KOLVATUR_TEST_MAIN(ImportCarsTest)
#include "tst_import_cars.moc"
