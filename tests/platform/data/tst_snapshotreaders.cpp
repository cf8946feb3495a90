// The two snapshot readers over a real SQLite file. Every test runs once
// through SQLite's own API and once through QSqlQuery (the reader other
// backends use): a dataset must look the same whichever reader filled it.
#include "ColumnStore.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "SnapshotLoader.h"
#include "StoreSchema.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using Reader = SnapshotLoader::Reader;
// The enums travel as columns of the data tables: addColumn() stores them and QFETCH takes them
// out again through their meta types.
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(FieldType)

// Lets QCOMPARE print field types by name.
char* toString(FieldType type)
{
    // QtTest releases the returned string with delete[], so each branch hands out a fresh
    // qstrdup() copy and not the literal itself.
    switch (type) {
    case FieldType::Integer: return qstrdup("Integer");
    case FieldType::Float: return qstrdup("Float");
    case FieldType::Text: return qstrdup("Text");
    }
    // Reached only for a value outside the three cases above, so a failed comparison still prints
    // something.
    return qstrdup("?");
}

namespace {
// The only place that knows how a store is opened; the fixtures make their own tables.
std::unique_ptr<Connection> openScratchStore(const QString& file)
{
    // The connection name is the same for every store, so the previous connection has to be gone
    // before the next one opens; cleanup() sees to that.
    auto conn = std::make_unique<Connection>(QStringLiteral("readers"), ConnectionParams::sqliteFile(file),
                                             StoreSchema());
    conn->create();
    return conn;
}

// One reader and the prefix it gives its data rows, so a failure names the reader at fault, as in
// "native: REAL".
struct ReaderRow {
    const char* name;
    Reader reader;
};
// Tests loop over this table, so a reader added here joins them all. Reader::Automatic is left out
// and appears only in closedConnectionIsAnError().
const ReaderRow readers[] = {{"native", Reader::Native}, {"generic", Reader::Generic}};

// What one load produced. Index i in `columns` and column i in `store` describe the same result
// column, so the two must be replaced together.
struct Snapshot {
    std::vector<SnapshotLoader::Column> columns;
    ColumnStore store;

    QStringList names() const
    {
        QStringList out;
        for (const auto& c : columns)
            out << c.name;
        return out;
    }
    // One entry per row, in row order, with nulls kept in place. Comparing the whole list
    // therefore also checks the row count and the order. With no rows the store is not asked at
    // all, so column(0) of an empty snapshot is an empty list.
    QVariantList column(int col) const
    {
        QVariantList out;
        for (int r = 0; r < store.rowCount(); ++r)
            out << store.get(r, col);
        return out;
    }
};
}

// QtTest calls init() before and cleanup() after each data row, not just each test function, so
// every row starts from the same three lines in a database file of its own and may create or drop
// tables freely. The slots ending in _data fill the table that the slot of the same name then
// fetches from.
class SnapshotReadersTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_conn, hence destroyed after it: the directory is removed once no
    // connection holds a file in it.
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_conn;
    // Numbers the database files: the first data row gets readers1.sqlite, the next
    // readers2.sqlite.
    int m_run = 0;

    // Fixture statements. A failure is reported, not thrown: QtTest ends the
    // whole run on an exception that leaves a test function.
    void run(const QString& sql, const QVariantList& values = {})
    {
        // Local, so the statement is finalised on return and cannot hold a lock while a reader is
        // being tested.
        QSqlQuery q(m_conn->database());
        bool ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        // When prepare() failed, exec() is skipped, and lastError() still holds the reason from
        // prepare().
        ok = ok && q.exec();
        if (!ok)
            QTest::qFail(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
    }

    // Reads into `s` (empty unless given). An unexpected error fails the test
    // with its message and leaves the snapshot empty, so the checks that
    // follow stop at its size.
    Snapshot load(Reader reader, const QString& sql, const QVariantMap& params = {}, Snapshot s = {})
    {
        try {
            // The store is filled by reference, while `columns` is assigned only if the call
            // returns.
            s.columns = SnapshotLoader::load(*m_conn, sql, params, s.store, reader);
        } catch (const DatabaseError& e) {
            QTest::qFail(qPrintable(e.text()), __FILE__, __LINE__);
            // A throw may leave rows from a half-finished read beside the old column list, so both
            // are dropped together.
            s = Snapshot();
        }
        return s;
    }

    // Data table for tests that vary nothing but the reader; it yields the rows "native" and
    // "generic".
    static void readerRows()
    {
        QTest::addColumn<Reader>("reader");
        for (const ReaderRow& r : readers)
            QTest::newRow(r.name) << r.reader;
    }

private slots:
    // Three archive lines; `note` has no declared type. `blank` stays empty.
    void init()
    {
        // A new file per row matters: declaredTypeDecidesTheField() creates table `t` every time,
        // which would fail in a file that already has one.
        m_conn = openScratchStore(m_dir.filePath(QStringLiteral("readers%1.sqlite").arg(++m_run)));
        run(QStringLiteral("create table line (id INTEGER PRIMARY KEY, firm TEXT, kol INTEGER, cena REAL, note, date DATETIME)"));
        run(QStringLiteral("create table blank (x INTEGER)"));
        // The dates run in another order than the ids: by date it is Mann, Audi, Bosch. A test
        // that orders by date thus can't pass on insertion order.
        run(QStringLiteral("insert into line values (1, 'Bosch', 1, 10.5, 7, '2026-01-03 10:00:00')"));
        run(QStringLiteral("insert into line values (2, 'Mann', 2, 5, 8, '2026-01-01 10:00:00')"));
        // The null note comes last, so the column's first value is 7. The time is the last second
        // of the day, exactly the upper bound used by the period tests.
        run(QStringLiteral("insert into line values (3, 'Audi', 3, 7.25, null, '2026-01-02 23:59:59')"));
    }

    void cleanup() { m_conn.reset(); }

    void declaredTypeDecidesTheField_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("value");
        for (const ReaderRow& r : readers) {
            // The value is spelled qint64 because the test compares type ids too, and a plain 7
            // would make an int QVariant.
            QTest::addRow("%s: INTEGER", r.name) << r.reader << "INTEGER" << "7" << FieldType::Integer << QVariant(qint64(7));
            QTest::addRow("%s: int", r.name) << r.reader << "int" << "-3" << FieldType::Integer << QVariant(qint64(-3));
            // 2^53 + 1: lost by any reader that passes integers through a double.
            QTest::addRow("%s: INTEGER beyond a double", r.name)
                << r.reader << "INTEGER" << "9007199254740993" << FieldType::Integer << QVariant(qint64(9007199254740993));
            // SQLite gives BOOLEAN and NUMERIC(10,2) the same numeric affinity, yet one is
            // expected as Integer and the other as Float. The reader has to go by the declared
            // name, not by the affinity.
            QTest::addRow("%s: BOOLEAN", r.name) << r.reader << "BOOLEAN" << "1" << FieldType::Integer << QVariant(qint64(1));
            QTest::addRow("%s: REAL", r.name) << r.reader << "REAL" << "2.5" << FieldType::Float << QVariant(2.5);
            // The whole number must come back as the double 3.0; going by the look of the value
            // would turn the column into integers.
            QTest::addRow("%s: REAL holding a whole number", r.name) << r.reader << "REAL" << "3" << FieldType::Float << QVariant(3.0);
            QTest::addRow("%s: DOUBLE", r.name) << r.reader << "DOUBLE" << "-0.125" << FieldType::Float << QVariant(-0.125);
            QTest::addRow("%s: NUMERIC(10,2)", r.name) << r.reader << "NUMERIC(10,2)" << "12.5" << FieldType::Float << QVariant(12.5);
            QTest::addRow("%s: TEXT", r.name) << r.reader << "TEXT" << "'Bosch'" << FieldType::Text << QVariant(QStringLiteral("Bosch"));
            // Text that looks like a number must keep its leading zeros, not become 7.
            QTest::addRow("%s: TEXT of digits", r.name) << r.reader << "TEXT" << "'007'" << FieldType::Text << QVariant(QStringLiteral("007"));
            QTest::addRow("%s: VARCHAR(30)", r.name) << r.reader << "VARCHAR(30)" << "'x y'" << FieldType::Text << QVariant(QStringLiteral("x y"));
        }
    }
    void declaredTypeDecidesTheField()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, declared);
        QFETCH(QString, literal);
        QFETCH(FieldType, type);
        QFETCH(QVariant, value);
        // SQL takes no bound parameters for a column type, so it is pasted in. The literal is
        // pasted too, which is why the text rows carry their own quotes.
        run(QStringLiteral("create table t (c %1)").arg(declared));
        run(QStringLiteral("insert into t values (%1)").arg(literal));

        const Snapshot s = load(reader, QStringLiteral("select c from t"));
        // QCOMPARE leaves the function on failure, so this check guards the index 0 accesses
        // below.
        QCOMPARE(s.columns.size(), std::size_t(1));
        QCOMPARE(s.columns[0].type, type);
        QCOMPARE(s.store.type(0), type);
        QCOMPARE(s.store.rowCount(), 1);
        // Type ids are compared separately because QVariant's equality converts between numbers: 3
        // and 3.0 would count as equal.
        QCOMPARE(s.store.get(0, 0).typeId(), value.typeId());
        QCOMPARE(s.store.get(0, 0), value);
    }

    void nullReadsBackAsNull_data() { readerRows(); }
    void nullReadsBackAsNull()
    {
        QFETCH(Reader, reader);
        run(QStringLiteral("insert into line values (4, null, null, null, null, null)"));

        // The last column is an expression: 1 * 2 gives 2 in the first row, and null * 2 stays
        // null in the fourth.
        const Snapshot s = load(reader, QStringLiteral("select firm, kol, cena, note, date, kol * 2 from line order by id"));
        QCOMPARE(s.store.rowCount(), 4);
        QCOMPARE(s.columns[3].type, FieldType::Integer); // the untyped column, typed by its first value
        for (int c = 0; c < s.store.columnCount(); ++c) {
            // Row 0 has a value in every column, so a store that calls everything null fails here.
            // Row 3 must then be null both by isNull() and by the value get() returns.
            QVERIFY2(!s.store.isNull(0, c), qPrintable(s.columns[c].name));
            QVERIFY2(s.store.isNull(3, c), qPrintable(s.columns[c].name));
            QVERIFY2(s.store.get(3, c).isNull(), qPrintable(s.columns[c].name));
        }
    }

    void cyrillicNamesAndTextRoundTrip_data() { readerRows(); }
    void cyrillicNamesAndTextRoundTrip()
    {
        QFETCH(Reader, reader);
        const QString name = QStringLiteral("Пётр Ёлкин");
        // The emoji lies outside the 16-bit range and takes two QChars, so a conversion that
        // handles one unit at a time would damage it.
        const QString note = QStringLiteral("ключ 🚗, «Ё»");
        run(QStringLiteral("insert into line(id, firm, cena, note) values (4, ?, 12.5, ?)"), {name, note});

        // The aliases use four spellings SQLite accepts: single quotes, brackets, a bare word and
        // double quotes. The names must arrive without their quoting. The wrench sits in the SQL
        // itself, so the statement text is checked for encoding as well as the bound values.
        const Snapshot s = load(reader, QStringLiteral("select firm as 'Имя', cena as [Цена(шт)], note as фирма, "
                                                       "firm || '🔧' as \"Марка 🚗\" from line where id = 4"));
        QCOMPARE(s.names(), (QStringList{"Имя", "Цена(шт)", "фирма", "Марка 🚗"}));
        QCOMPARE(s.store.get(0, 0), QVariant(name));
        QCOMPARE(s.store.get(0, 1), QVariant(12.5));
        QCOMPARE(s.store.get(0, 2), QVariant(note));
        QCOMPARE(s.store.get(0, 3), QVariant(name + QStringLiteral("🔧")));
    }

    // A column without a declared type (an expression, an aggregate) takes
    // the type of its first value; with no value to look at it is text.
    void untypedColumnTakesTheFirstValuesType_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariantList>("values");
        for (const ReaderRow& r : readers) {
            QTest::addRow("%s: 1+1", r.name) << r.reader << "select 1+1" << FieldType::Integer << QVariantList{qint64(2)};
            // The products are 0.5, 1.0 and 1.5; the first one makes the whole column Float, the
            // whole number in the middle included.
            QTest::addRow("%s: number times a fraction", r.name)
                << r.reader << "select kol * 0.5 from line order by id" << FieldType::Float << QVariantList{0.5, 1.0, 1.5};
            QTest::addRow("%s: text expression", r.name)
                << r.reader << "select firm || '!' from line order by id" << FieldType::Text
                << QVariantList{QStringLiteral("Bosch!"), QStringLiteral("Mann!"), QStringLiteral("Audi!")};
            QTest::addRow("%s: sum of integers", r.name) << r.reader << "select sum(kol) from line" << FieldType::Integer << QVariantList{qint64(6)};
            // 10.5 + 5 + 7.25 = 22.75, which a double holds exactly, so a plain comparison is
            // enough.
            QTest::addRow("%s: sum of reals", r.name) << r.reader << "select sum(cena) from line" << FieldType::Float << QVariantList{22.75};
            // In SQL, sum() and max() over no rows still return one row holding null, hence a list
            // with one null and not an empty one. count() returns 0 instead, which is a value and
            // gives Integer.
            QTest::addRow("%s: sum over an empty table", r.name) << r.reader << "select sum(x) from blank" << FieldType::Text << QVariantList{QVariant()};
            QTest::addRow("%s: max over an empty table", r.name) << r.reader << "select max(x) from blank" << FieldType::Text << QVariantList{QVariant()};
            QTest::addRow("%s: count over an empty table", r.name) << r.reader << "select count(*) from blank" << FieldType::Integer << QVariantList{qint64(0)};
            QTest::addRow("%s: untyped column", r.name)
                << r.reader << "select note from line order by id" << FieldType::Integer << QVariantList{qint64(7), qint64(8), QVariant()};
            // The condition is false for every row, so this list is truly empty, unlike those of
            // the aggregates above.
            QTest::addRow("%s: untyped column, no rows", r.name) << r.reader << "select note from line where 0" << FieldType::Text << QVariantList{};
        }
    }
    void untypedColumnTakesTheFirstValuesType()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, sql);
        QFETCH(FieldType, type);
        QFETCH(QVariantList, values);
        const Snapshot s = load(reader, sql);
        QCOMPARE(s.columns.size(), std::size_t(1));
        QCOMPARE(s.columns[0].type, type);
        QCOMPARE(s.column(0), values);
    }

    void datesReadAsTheirText_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        for (const ReaderRow& r : readers) {
            QTest::addRow("%s: DATETIME column", r.name)
                << r.reader << "select date from line order by id"
                << QStringList{"2026-01-03 10:00:00", "2026-01-01 10:00:00", "2026-01-02 23:59:59"};
            // strftime() yields an expression without a declared type, so Text comes from its
            // first value, while the DATETIME column must be Text by its declaration.
            QTest::addRow("%s: strftime", r.name)
                << r.reader << "select strftime('%d.%m.%Y', date) as [Дата] from line order by id"
                << QStringList{"03.01.2026", "01.01.2026", "02.01.2026"};
        }
    }
    void datesReadAsTheirText()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        const Snapshot s = load(reader, sql);
        QCOMPARE(s.columns.size(), std::size_t(1));
        QCOMPARE(s.columns[0].type, FieldType::Text);
        QStringList got;
        for (const QVariant& v : s.column(0))
            got << v.toString();
        QCOMPARE(got, values);
    }

    void boundParametersSelectTheRows_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("firms");
        // Stored dates are text and compare character by character, so the bound values must be
        // written in the same form. With a T between date and time, D1 would sort after
        // "2026-01-01 10:00:00" and Mann would be lost. D2 equals Audi's time, and `between`
        // includes its ends.
        const QVariantMap period{{"D1", QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
                                 {"D2", QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59))}};
        for (const ReaderRow& r : readers) {
            QTest::addRow("%s: period from D1 to D2", r.name)
                << r.reader << "select firm from line where date between :D1 and :D2 order by date" << period
                << QStringList{"Mann", "Audi"};
            // The single value must reach both places. If the second were left null, `id >= null`
            // would hold for no row.
            QTest::addRow("%s: one name used twice", r.name)
                << r.reader << "select firm from line where kol >= :n and id >= :n order by id" << QVariantMap{{"n", 2}}
                << QStringList{"Mann", "Audi"};
            QTest::addRow("%s: names matched without regard to case", r.name)
                << r.reader << "select firm from line where date between :D1 and :D2 order by date"
                << QVariantMap{{"d1", period["D1"]}, {"d2", period["D2"]}} << QStringList{"Mann", "Audi"};
            // SQLite itself counts :k and :K as two parameters, so one map entry has to fill both.
            QTest::addRow("%s: one name in two spellings", r.name)
                << r.reader << "select firm from line where kol > :k and id > :K order by id" << QVariantMap{{"k", 1}}
                << QStringList{"Mann", "Audi"};
            // The key differs in the case of a Cyrillic letter, so folding ASCII letters alone
            // would not find it.
            QTest::addRow("%s: Cyrillic name", r.name)
                << r.reader << "select firm from line where firm = :фирма" << QVariantMap{{"Фирма", "Mann"}} << QStringList{"Mann"};
            QTest::addRow("%s: name with an underscore", r.name)
                << r.reader << "select firm from line where kol >= :min_kol order by id" << QVariantMap{{"min_kol", 3}}
                << QStringList{"Audi"};
            // A null that is given counts as a value, unlike a missing name. The query uses `is`
            // because `= null` matches nothing.
            QTest::addRow("%s: null value", r.name)
                << r.reader << "select firm from line where note is :n" << QVariantMap{{"n", QVariant()}} << QStringList{"Audi"};
            // Taking :b for a parameter would end in an error here, as the map holds only `k`.
            QTest::addRow("%s: colon inside a string", r.name)
                << r.reader << "select firm from line where firm <> 'a:b' and kol = :k" << QVariantMap{{"k", 1}}
                << QStringList{"Bosch"};
        }
    }
    void boundParametersSelectTheRows()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, firms);
        const Snapshot s = load(reader, sql, params);
        QStringList got;
        for (const QVariant& v : s.column(0))
            got << v.toString();
        QCOMPARE(got, firms);
    }

    // The error carries the database's own message and nothing more, and
    // leaves no statement behind that would lock the table.
    void badStatementThrowsTheDatabasesMessage_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("message");
        for (const ReaderRow& r : readers) {
            QTest::addRow("%s: no such table", r.name) << r.reader << "select * from nope" << QVariantMap() << "no such table: nope";
            QTest::addRow("%s: syntax", r.name) << r.reader << "selec firm from line" << QVariantMap() << "near \"selec\": syntax error";
            // The argument is the smallest 64-bit integer, whose absolute value does not fit in 64
            // bits. The statement prepares without complaint and fails only when it is stepped.
            QTest::addRow("%s: fails on the first row", r.name)
                << r.reader << "select abs(-9223372036854775807 - 1)" << QVariantMap() << "integer overflow";
            // Ids 1 and 2 give ordinary values before id 3 overflows, so an error in mid-read must
            // not be mistaken for the end of the rows.
            QTest::addRow("%s: fails on a later row", r.name)
                << r.reader << "select abs(case when id = 3 then -9223372036854775807 - 1 else id end) from line order by id"
                << QVariantMap() << "integer overflow";
            // This message is about the parameters handed in, not about the SQL. It names the
            // parameter without its colon, and the unrelated `n` does not stand in for it.
            QTest::addRow("%s: parameter without a value", r.name)
                << r.reader << "select firm from line where kol = :k" << QVariantMap{{"n", 1}} << "Parameter 'k' has no value";
        }
    }
    void badStatementThrowsTheDatabasesMessage()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QString, message);
        try {
            ColumnStore store;
            SnapshotLoader::load(*m_conn, sql, params, store, reader);
            // Reached only if load() returned normally, which is a failure for each of these
            // statements.
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.databaseMessage(), message);
            QVERIFY(e.source().isEmpty());
        }
        // SQLite refuses to drop a table while a select on the same connection is unfinished. If
        // the failed read left its statement open, run() reports that here.
        run(QStringLiteral("drop table line"));
    }

    void emptyResultKnowsItsColumns_data() { readerRows(); }
    void emptyResultKnowsItsColumns()
    {
        QFETCH(Reader, reader);
        // Read into a store that still holds an earlier result of other columns.
        const Snapshot earlier = load(reader, QStringLiteral("select firm, firm from line"));
        // `earlier` is passed by value, so the load works on a copy holding two columns and three
        // rows. Both counts below would be off if anything of it survived.
        const Snapshot s = load(reader, QStringLiteral("select id, firm as фирма, kol, cena, date from line where kol > 100"), {}, earlier);
        QCOMPARE(s.names(), (QStringList{"id", "фирма", "kol", "cena", "date"}));
        QCOMPARE(s.store.columnCount(), 5);
        QCOMPARE(s.store.rowCount(), 0);
        // With no rows there is no value to look at, so these types can come only from the
        // declarations, DATETIME as Text included.
        const FieldType types[] = {FieldType::Integer, FieldType::Text, FieldType::Integer, FieldType::Float, FieldType::Text};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(s.columns[c].type, types[c]);
            QCOMPARE(s.store.type(c), types[c]);
        }
    }

    // Asking for SQLite's own API where there is no open SQLite handle is an
    // error, never a crash or an empty snapshot.
    void closedConnectionIsAnError_data()
    {
        QTest::addColumn<Reader>("reader");
        for (const ReaderRow& r : readers)
            QTest::newRow(r.name) << r.reader;
        QTest::newRow("automatic") << Reader::Automatic;
    }
    void closedConnectionIsAnError()
    {
        QFETCH(Reader, reader);
        // The Connection object stays alive and only its database is closed, so load() gets a
        // valid reference to a connection it can't read from.
        m_conn->close();
        ColumnStore store;
        // The SQL is valid and needs no table, which leaves the closed connection as the only
        // cause of the error.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, SnapshotLoader::load(*m_conn, QStringLiteral("select 1"), {}, store, reader));
    }
};

// Creates a QCoreApplication, which Qt needs to load its SQL drivers, and runs without a display.
QTEST_GUILESS_MAIN(SnapshotReadersTest)
#include "tst_snapshotreaders.moc"
