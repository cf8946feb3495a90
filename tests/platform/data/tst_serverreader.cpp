// The server's own reader (libpq's COPY) against Qt's driver, on the real
// PostgreSQL server: a table of awkward values must give the same store,
// field for field, whichever filled it, and a server's error reaches the
// caller in the server's words.
#include "ColumnStore.h"
#include "Connection.h"
#include "DataSource.h"
#include "DatabaseError.h"
#include "Dataset.h"
#include "SnapshotLoader.h"
#include "SnapshotPreload.h"
#include "StoreSchema.h"
#include "TestBackend.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using Reader = SnapshotLoader::Reader;
// QTest::addColumn and QFETCH carry values by their metatype, so the vector of columns needs one
// to stand in a data table.
Q_DECLARE_METATYPE(std::vector<SnapshotLoader::FollowColumn>)

namespace {
// What one load returned and what it filled, kept together because two readers agree only if both
// parts match.
struct Snapshot {
    std::vector<SnapshotLoader::Column> columns;
    ColumnStore store;
};

// Every cell as text with its type, so a difference prints where it is.
QStringList cellsOf(const Snapshot& s)
{
    // The names and types go in ahead of the cells, so two results without rows are still told
    // apart by their columns.
    QStringList out;
    for (const auto& c : s.columns)
        out << QStringLiteral("%1:%2").arg(c.name).arg(int(c.type));
    for (int r = 0; r < s.store.rowCount(); ++r)
        for (int c = 0; c < s.store.columnCount(); ++c) {
            const QVariant v = s.store.get(r, c);
            // A null prints "null" where other values print their type, so a null and an empty
            // string differ although both have empty text. Doubles get 17 significant digits,
            // enough to tell any two apart: 0.1 becomes 0.10000000000000001.
            out << QStringLiteral("[%1,%2] %3 %4")
                       .arg(r)
                       .arg(c)
                       .arg(v.isNull() ? QStringLiteral("null") : QString::fromLatin1(v.typeName()),
                            v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
        }
    return out;
}
}

// One connection and one table serve all the tests, which Qt Test runs in the order they are
// declared. Several of them count eight rows, so a test that changes the table must put it back.
class ServerReaderTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Declared after m_dir, so it would be destroyed first even if cleanupTestCase had not already
    // released it.
    std::unique_ptr<Connection> m_conn;

    // A failed statement is recorded as a test failure, but the call returns normally and the
    // caller goes on to its next statement. The message carries the SQL because the reported line
    // is the one in this helper.
    void run(const QString& sql)
    {
        QSqlQuery q(m_conn->database());
        if (!q.exec(sql))
            QTest::qFail(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
    }

    // A DatabaseError becomes a recorded failure and the snapshot comes back with no columns,
    // since the assignment never took place. Callers that compare two loads must therefore check
    // that the columns are there.
    Snapshot load(Reader reader, const QString& sql)
    {
        Snapshot s;
        try {
            s.columns = SnapshotLoader::load(*m_conn, sql, {}, s.store, reader);
        } catch (const DatabaseError& e) {
            QTest::qFail(qPrintable(e.text()), __FILE__, __LINE__);
        }
        return s;
    }

private slots:
    void initTestCase()
    {
        m_conn = std::make_unique<Connection>(QStringLiteral("serverreader"),
                                              TestBackend::freshStore(m_dir.path(), QStringLiteral("unused.sqlite")), StoreSchema());
        m_conn->create();
        run(QStringLiteral("create table awkward (id integer primary key, i2 smallint, i8 bigint, b boolean, f8 double precision, "
                           "f4 real, n numeric(12,2), t text, vc varchar(30), bp char(5), nm name, d date, ts timestamp, "
                           "ts0 timestamp(0))"));
        run(QStringLiteral("insert into awkward (id) values (1)")); // nothing but nulls
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: a trip
        // through double would give ...992. The char(5) value is stored padded with blanks, unlike
        // the other three empty strings.
        run(QStringLiteral("insert into awkward values (2, -32768, 9007199254740993, true, 0.1, 2.5, 1234.56, '', '', '', '', "
                           "'2026-01-02', '2026-01-02 00:00:00', '2026-01-02 00:00:00')"));
        // The smallest bigint, an infinite real, and an emoji that takes four bytes in UTF-8 and
        // two UTF-16 units. Rounding 59.999999 seconds to milliseconds would carry the moment into
        // the next year.
        run(QStringLiteral("insert into awkward values (3, 7, -9223372036854775808, false, -0.0, 'Infinity', -0.01, "
                           "'Пётр Ёлкин «Ё» 🚗', 'Фильтр масляный', 'Ёж', 'ключ', '1999-12-31', "
                           "'2025-12-31 23:59:59.999999', '2025-06-30 12:34:56')"));
        // Once both levels of escaping are undone, the text holds a real tab, a real line break,
        // single backslashes and a literal \N. COPY's text form uses these as column separator,
        // row end, escape and null marker, so a slip in unescaping shows here. The varchar(30) is
        // filled to its limit in characters, which is 60 bytes of UTF-8.
        run(QStringLiteral("insert into awkward values (4, 0, 0, null, 1e300, null, 0.10, "
                           "E'tab\\there\\nnew line\\\\ back\\\\slash \\\\N', repeat('ё', 30), 'a', null, '0001-01-01', "
                           "'2000-02-29 01:02:03.5', '1970-01-01 00:00:00')"));
        // 25 characters repeated 2000 times make a single value of 50,000 characters, about 92 KB
        // in UTF-8.
        run(QStringLiteral("insert into awkward (id, t, n) values (5, repeat('Длинное описание детали. ', 2000), 99999999.99)"));
        // Beyond the calendar Qt reads, and numbers of any size.
        run(QStringLiteral("alter table awkward add column nn numeric"));
        // Rows 1 to 5 were inserted before nn existed and hold null in it. This number has 29
        // significant digits, far more than a double keeps.
        run(QStringLiteral("insert into awkward (id, d, ts, ts0, nn) values (6, 'infinity', '-infinity', 'infinity', "
                           "12345678901234567890.123456789)"));
        run(QStringLiteral("insert into awkward (id, d, ts, nn) values (7, '0044-03-15 BC', '0044-03-15 12:00:00 BC', 'NaN')"));
        run(QStringLiteral("insert into awkward (id, d, ts, nn) values (8, '10000-01-01', '2026-03-29 03:30:00', -0.000001)"));
    }

    void cleanupTestCase() { m_conn.reset(); }

    // The native reader takes each statement (it must not hand it on) and
    // gives what Qt's driver gives.
    void sameStoreAsTheGenericReader_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("every column (a real: COPY's text form)") << "select * from awkward order by id";
        QTest::newRow("every column but the real (COPY's binary form)")
            << "select id, i2, i8, b, f8, n, t, vc, bp, nm, d, ts, ts0, nn from awkward order by id";
        // Quoted names keep their case and punctuation, while PostgreSQL folds the unquoted
        // LineCount to lower case. cellsOf includes the names, so the readers must agree on them
        // too.
        QTest::newRow("named as written") << "select id as \"Номер\", t as \"Наименование\", n as \"Цена(шт)\", LineCount "
                                             "from (select id, t, n, 1 as LineCount from awkward) x order by id";
        // The server names each unaliased operator expression ?column?, so this result has several
        // columns of the same name.
        QTest::newRow("computed") << "select n * 2, i8 + 1, t || 'ё', length(t), b and true, to_char(ts, 'DD.MM.YYYY') from awkward order by id";
        QTest::newRow("date as text") << "select to_char(ts, 'DD.MM.YYYY') as \"Дата\", d, ts0 from awkward order by id";
        QTest::newRow("aggregates") << "select count(*), sum(n), max(t), min(ts) from awkward";
        QTest::newRow("no rows") << "select * from awkward where false";
        // COPY takes its query inside parentheses, where a semicolon would be a syntax error.
        QTest::newRow("trailing semicolon") << "select id, vc from awkward order by id; ";
    }
    void sameStoreAsTheGenericReader()
    {
        QFETCH(QString, sql);
        const Snapshot native = load(Reader::Native, sql);
        const Snapshot generic = load(Reader::Generic, sql);
        // load returns no columns after an error, so without this check two failed loads would
        // compare as equal.
        QVERIFY(!generic.columns.empty());
        QCOMPARE(cellsOf(native), cellsOf(generic));
    }

    // A moment is shown as stored, whatever the workstation's clock does:
    // 02:30 of a night whose clocks jump from 02:00 to 03:00 too (Qt's
    // driver reads it as local time, and there it does not exist).
    void momentsReadAsStored_data()
    {
        QTest::addColumn<QString>("sql");
        // The real column f4 is selected only to bring in the text form; its value is not checked.
        QTest::newRow("text form") << "select ts, f4 from awkward where id = 1";
        QTest::newRow("binary form") << "select ts from awkward where id = 1";
    }
    void momentsReadAsStored()
    {
        QFETCH(QString, sql);
        run(QStringLiteral("update awkward set ts = '2026-03-29 02:30:00' where id = 1"));
        const Snapshot s = load(Reader::Native, sql);
        // Row 1 goes back to null before the comparison, because a failing QCOMPARE returns at
        // once and would leave the changed row to the later tests.
        run(QStringLiteral("update awkward set ts = null where id = 1"));
        QCOMPARE(s.store.get(0, 0), QVariant(QStringLiteral("2026-03-29 02:30:00")));
    }

    // A column only Qt's driver converts: the statement goes to it whole.
    void otherTypesGoToTheGenericReader()
    {
        const QString sql = QStringLiteral("select id, ts::timestamptz as moment, t from awkward order by id");
        ColumnStore store;
        // Asked for by name, the native reader must refuse with an exception; only Automatic may
        // hand the statement to the generic one.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, SnapshotLoader::load(*m_conn, sql, {}, store, Reader::Native));
        QCOMPARE(cellsOf(load(Reader::Automatic, sql)), cellsOf(load(Reader::Generic, sql)));
    }

    // Two datasets showing the same rows are filled from one read where the
    // columns taken are the follower's own; where they are not, the follower
    // is read on its own. Either way it holds what its statement returns.
    void sharedReadGivesTheFollowersOwnRows_data()
    {
        QTest::addColumn<std::vector<SnapshotLoader::FollowColumn>>("columns");
        // The numbers are positions in the leader's select: 0 is id, 1 is t, 2 is ts. The entry
        // with true stands for the follower's to_char day, so this list matches the follower's
        // columns one for one.
        QTest::newRow("its columns") << std::vector<SnapshotLoader::FollowColumn>{{0}, {1}, {2, true}};
        // Here id and t are swapped. Taking the leader's cells as listed would put text under id,
        // so the follower passes only if it is read separately.
        QTest::newRow("other columns: read on its own") << std::vector<SnapshotLoader::FollowColumn>{{1}, {0}, {2, true}};
        QTest::newRow("a day of a text: read on its own") << std::vector<SnapshotLoader::FollowColumn>{{0}, {1}, {1, true}};
    }
    void sharedReadGivesTheFollowersOwnRows()
    {
        QFETCH(std::vector<SnapshotLoader::FollowColumn>, columns);
        const QString followerSql = QStringLiteral("select id, t as \"Текст\", to_char(ts, 'DD.MM.YYYY') as \"Дата\" from awkward order by id");
        Dataset leader(QStringLiteral("leader"), m_conn.get());
        leader.setSql({QStringLiteral("select id, t, ts from awkward order by id")});
        Dataset follower(QStringLiteral("follower"), m_conn.get());
        follower.setSql({followerSql});
        // The reference: the same statement as the follower's, opened the ordinary way and outside
        // the preload.
        Dataset alone(QStringLiteral("alone"), m_conn.get());
        alone.setSql({followerSql});
        {
            // The block ends the preload before any rows are compared, so the datasets must hold
            // their rows without it.
            SnapshotPreload preload({&leader, &follower});
            preload.share(&leader, &follower, follower.selectText(), columns);
            preload.install();
        }
        alone.open();
        auto rowsOf = [](const Dataset& ds) {
            QStringList out;
            for (int f = 0; f < ds.fieldCount(); ++f)
                out << ds.field(f).name;
            // The null flag follows each value, so an empty text gives "/0" and a null "/1".
            for (int r = 0; r < ds.recordCount(); ++r)
                for (int f = 0; f < ds.fieldCount(); ++f)
                    out << ds.value(r, f).toString() + QLatin1Char('/') + QString::number(ds.value(r, f).isNull());
            return out;
        };
        QCOMPARE(follower.recordCount(), 8);
        QCOMPARE(rowsOf(follower), rowsOf(alone));
        QCOMPARE(leader.recordCount(), 8);
    }

    void serverErrorInTheServersWords_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::newRow("native") << Reader::Native;
        QTest::newRow("automatic") << Reader::Automatic;
    }
    void serverErrorInTheServersWords()
    {
        QFETCH(Reader, reader);
        ColumnStore store;
        try {
            SnapshotLoader::load(*m_conn, QStringLiteral("select * from nope"), {}, store, reader);
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            // The wording is PostgreSQL's English one, so the test needs a server that reports its
            // messages in English.
            QVERIFY2(e.databaseMessage().contains(QLatin1String("relation \"nope\" does not exist")), qPrintable(e.text()));
            QVERIFY(e.source().isEmpty());
        }
        // The connection is still usable afterwards.
        QCOMPARE(load(reader, QStringLiteral("select count(*) from awkward")).store.get(0, 0), QVariant(qint64(8)));
    }

    // The server ends the session between two reads (a restart, an administrator).
    void lostConnectionThrows()
    {
        // The process number belongs to the session m_conn holds, which is the one to be ended
        // below.
        const QVariant pid = load(Reader::Generic, QStringLiteral("select pg_backend_pid()")).store.get(0, 0);
        {
            // A clone copies only the settings, so it must be opened and then has a session of its
            // own. The inner block destroys the query and the handle before removeDatabase, which
            // warns about a connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(m_conn->name(), QStringLiteral("serverreader-admin"));
            QVERIFY(db.open());
            QSqlQuery kill(db);
            QVERIFY(kill.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid.toLongLong())));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("serverreader-admin"));
        ColumnStore store;
        try {
            // This call gets the bare database handle and must report the loss; the load at the
            // end goes through the Connection and must succeed.
            SnapshotLoader::load(m_conn->database(), m_conn->dialect(), QStringLiteral("select * from awkward"), {}, store,
                                 Reader::Native);
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.databaseMessage().contains(QLatin1String("terminating connection")), qPrintable(e.text()));
        }
        // The next use finds the session gone and opens a new one.
        QCOMPARE(load(Reader::Native, QStringLiteral("select count(*) from awkward")).store.get(0, 0), QVariant(qint64(8)));
    }
};

QTEST_GUILESS_MAIN(ServerReaderTest)
#include "tst_serverreader.moc"
