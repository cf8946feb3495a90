// How a grid's columns share its width, in numbers: the stretch column takes
// what is left, the widest columns give way first when room is short (a count
// and a price keep their size), nothing goes below its title while that is
// enough, all of them fit, and a dragged width is never touched.
#include "ColumnFit.h"

#include <QTest>

using Columns = QList<ColumnFit::Column>;
Q_DECLARE_METATYPE(Columns)

class ColumnFitTest : public QObject {
    Q_OBJECT

private slots:
    void widths_data()
    {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<int>("stretch");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("expected");
        // firm, number, description (stretch), count, price
        const Columns order{{100, 40, false}, {90, 60, false}, {300, 120, false}, {50, 30, false}, {70, 40, false}};
        QTest::newRow("room to spare: the description takes the rest") << order << 2 << 600 << QList<int>{100, 90, 290, 50, 70};
        QTest::newRow("short: the description keeps its least, the widest give way")
            << order << 2 << 400 << QList<int>{80, 80, 120, 50, 70};
        QTest::newRow("very short: down to the titles, then in proportion")
            << order << 2 << 145 << QList<int>{20, 30, 60, 15, 20};
        QTest::newRow("no stretch column: room left over") << order << -1 << 700 << QList<int>{100, 90, 300, 50, 70};
        QTest::newRow("a dragged width stays though it leaves no room; the others keep their titles")
            << Columns{{500, 500, true}, {80, 30, false}, {100, 40, false}} << 2 << 400 << QList<int>{500, 30, 40};
        QTest::newRow("a dragged stretch column does not stretch")
            << Columns{{60, 30, false}, {90, 90, true}} << 1 << 400 << QList<int>{60, 90};
    }

    void widths()
    {
        QFETCH(Columns, columns);
        QFETCH(int, stretch);
        QFETCH(int, room);
        QFETCH(QList<int>, expected);
        const QList<int> got = ColumnFit::widths(columns, stretch, room);
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(ColumnFitTest)
#include "tst_columnfit.moc"
