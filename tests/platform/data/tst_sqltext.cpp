// Statement texts: which :names are placeholders, the '?' form for Qt's
// binder, and joining slot lines.
#include "SqlText.h"

#include <QTest>

// Checks three SqlText functions on plain strings, with no database: placeholders() lists the
// names to bind, positional() swaps each use for a '?', and join() puts slot lines together. Each
// _data method fills a table, and the method of the same name without that suffix runs once per
// row and fetches the columns by name. The two placeholder tables share several inputs, so a
// change to how names are recognised has to satisfy both.
class SqlTextTest : public QObject {
    Q_OBJECT

private slots:
    // A placeholder is what the backend binds: a colon and a name outside
    // quotes, brackets and casts. Each spelling is listed once, since binding
    // one name fills all its uses; SQLite and Qt tell spellings apart by case.
    void placeholdersAreTheNamesTheBackendBinds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two names") << "where a = :a and b = :b" << QStringList{"a", "b"};
        QTest::newRow("name at the very end") << "where a = :a" << QStringList{"a"};
        QTest::newRow("name before a bracket") << "where a in (:a,:b)" << QStringList{"a", "b"};
        QTest::newRow("colon in '...'") << "where note = 'see:x' and a = :a" << QStringList{"a"};
        QTest::newRow("colon in \"...\"") << "select \"a:x\" from t where a = :a" << QStringList{"a"};
        // Both aliases hold a colon followed by Cyrillic letters, which would count as a name
        // outside the brackets. The second also has parentheses inside its brackets, and they must
        // not end the quoting.
        QTest::newRow("colon in [...]") << "select cena as [Цена:шт], kol as [Цена(шт)] from t" << QStringList{};
        QTest::newRow("cast") << "select x::text from t" << QStringList{};
        // The name stops at the first colon of '::', so D1 is listed and the type name date is
        // not.
        QTest::newRow("placeholder then a cast") << "where d between :D1::date and :D2::date" << QStringList{"D1", "D2"};
        QTest::newRow("one name used twice") << "where a >= :n and b >= :n" << QStringList{"n"};
        // Names come in order of first use: the second :D1 adds nothing, while :d1 is an entry of
        // its own.
        QTest::newRow("one name in two spellings") << "where a = :D1 or b = :d1 or c = :D1" << QStringList{"D1", "d1"};
        QTest::newRow("Cyrillic name") << "where firm = :фирма" << QStringList{"фирма"};
        QTest::newRow("underscore") << "where kol >= :min_kol and x = :_y" << QStringList{"min_kol", "_y"};
        QTest::newRow("colon at the end") << "select a from t where a = :" << QStringList{};
        QTest::newRow("colon and a space") << "select a : b" << QStringList{};
        QTest::newRow("time literal") << "where t > '10:00:00' and a = :a" << QStringList{"a"};
        // The doubled quote does not end the literal for good, so :x is still inside it and only
        // :a counts.
        QTest::newRow("doubled quote") << "where n = 'O''Hara :x' and a = :a" << QStringList{"a"};
        QTest::newRow("doubled double quote") << "select \"a\"\":x\" from t where a = :a" << QStringList{"a"};
        // A quote that is never closed runs to the end of the text and hides :x. It is not an
        // error.
        QTest::newRow("unclosed quote") << "where n = 'O:x" << QStringList{};
    }
    void placeholdersAreTheNamesTheBackendBinds()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(SqlText::placeholders(sql), names);
    }

    // One '?' per use, in order, and nothing else of the text touched.
    void positionalFormReplacesEachUse_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no placeholder") << "select 'a:b', x::text from [t:1]" << "select 'a:b', x::text from [t:1]" << QStringList{};
        QTest::newRow("period") << "where [Date] between :D1 and :D2" << "where [Date] between ? and ?" << QStringList{"D1", "D2"};
        // Unlike placeholders(), the list repeats n: values are bound by position, so two '?' need
        // two entries.
        QTest::newRow("one name used twice") << "where a >= :n and b >= :n" << "where a >= ? and b >= ?" << QStringList{"n", "n"};
        QTest::newRow("cast after a placeholder") << "where d = :D1::date" << "where d = ?::date" << QStringList{"D1"};
        QTest::newRow("Cyrillic name next to text") << "(:фирма,'Ё:x')" << "(?,'Ё:x')" << QStringList{"фирма"};
    }
    void positionalFormReplacesEachUse()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const SqlText::Positional p = SqlText::positional(sql);
        QCOMPARE(p.sql, text);
        QCOMPARE(p.names, names);
    }

    void joinSkipsBlankSlotsAndKeepsOrder_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("sql");
        QTest::newRow("blank and space slots")
            << QStringList{"select a", "", "from t", " ", "\t"} << "select a\nfrom t";
        QTest::newRow("order kept") << QStringList{"select a", "from t", "where a = 1", "order by a"}
                                    << "select a\nfrom t\nwhere a = 1\norder by a";
        // Blank slots are dropped, but a kept line is not trimmed: the spaces on both sides of the
        // line break stay.
        QTest::newRow("a line keeps its own spaces") << QStringList{"select a ", " from t"} << "select a \n from t";
        // A null and an empty QString compare equal here, so this row settles only that no stray
        // line break is left.
        QTest::newRow("only blanks") << QStringList{" ", QString()} << QString();
    }
    void joinSkipsBlankSlotsAndKeepsOrder()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, sql);
        QCOMPARE(SqlText::join(lines), sql);
    }
};

QTEST_APPLESS_MAIN(SqlTextTest)
#include "tst_sqltext.moc"
