// The dataset-bound bar chart: its bars follow the dataset's open, close and
// post without moving the current row; an empty quantity has no bar; and
// where bars are narrower than a pixel, each pixel column shows its highest.
#include "BarColumns.h"
#include "BarSeries.h"
#include "Connection.h"
#include "DBChart.h"
#include "DataSource.h"
#include "Dataset.h"
#include "StoreSchema.h"

#include <QImage>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

namespace {
// Stands for an empty quantity in the lists given to BarColumns::reduce.
constexpr double None = std::numeric_limits<double>::quiet_NaN();

// Accepts shades near pure red, so slight blending at a bar's edge still counts while grid lines,
// text and background do not.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// The topmost row holding a red pixel, or -1.
int topmostRed(const QImage& image)
{
    // Scanning from the top down makes the first hit the top of the highest bar.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixel(x, y)))
                return y;
    return -1;
}
}

// Tests the reduction to pixel columns on plain vectors, the series against a real dataset, and
// the chart by grabbing its picture. The temporary folder outlives the single test, so shop.db is
// met again by the next one and fill() has to empty the table first.
class ChartTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_db;
    // Holds a plain pointer to the connection, so it is declared after it and goes first, as in
    // cleanup().
    std::unique_ptr<Dataset> m_lines;

    // Archive lines with these quantities (a null is an empty quantity), one day each.
    void fill(const QVariantList& quantities)
    {
        QSqlDatabase db = m_db->database();
        QSqlQuery(db).exec(QStringLiteral("delete from orderAll"));
        // One transaction for the whole list; with 200000 rows a commit for each insert would take
        // far too long.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into orderAll (idcust, Kol, cena, Date) values (1, ?, 1, ?)"));
        for (int i = 0; i < quantities.size(); ++i) {
            q.addBindValue(quantities[i]);
            // Days count from 1 January and wrap after 365 rows: row 3 is 4 January, row 365 is 1
            // January again.
            q.addBindValue(QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(12, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.exec();
        }
        db.commit();
    }

private slots:
    void init()
    {
        ConnectionParams params;
        params.database = m_dir.filePath(QStringLiteral("shop.db"));
        m_db = std::make_unique<Connection>(QStringLiteral("chart"), params, StoreSchema::shop());
        m_db->create();
        m_lines = std::make_unique<Dataset>(QStringLiteral("ADOQuery2"), m_db.get());
        m_lines->setSql({QStringLiteral("select LineId, Kol as Количество, strftime('%d.%m.%Y', Date) as Дата from orderAll order by LineId")});
        // The query shows Kol under another name, so posting needs this mapping back to the
        // table's own column.
        m_lines->setUpdateTable(QStringLiteral("orderAll"), QStringLiteral("LineId"),
                                {{QStringLiteral("Количество"), QStringLiteral("Kol")}});
    }
    void cleanup()
    {
        m_lines.reset();
        m_db.reset();
    }

    void pixelColumnsKeepTheirExtremes_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tallAt");
        QTest::newRow("a thousand bars a pixel") << 1000 << 10 << 777;
        QTest::newRow("the first bar") << 1000 << 10 << 0;
        QTest::newRow("the last bar") << 1000 << 7 << 999;
        QTest::newRow("more columns than bars") << 5 << 12 << 3;
    }

    void pixelColumnsKeepTheirExtremes()
    {
        QFETCH(int, bars);
        QFETCH(int, columns);
        QFETCH(int, tallAt);
        std::vector<double> values(std::size_t(bars), 1.0);
        values[std::size_t(tallAt)] = 50;
        const std::vector<BarColumn> reduced = BarColumns::reduce(values, columns);
        QCOMPARE(int(reduced.size()), columns);
        // The column a bar falls into, rounded down: 777 * 10 / 1000 is 7, 999 * 7 / 1000 is 6,
        // and 3 * 12 / 5 is 7. The product is taken in 64 bits so that it cannot overflow.
        const int tallColumn = int(qint64(tallAt) * columns / bars);
        double highest = 0;
        for (int c = 0; c < columns; ++c) {
            highest = std::max(highest, reduced[std::size_t(c)].high);
            // A column without a bar has no height to compare; with 12 columns for 5 bars some may
            // have none.
            if (c != tallColumn && reduced[std::size_t(c)].hasBar)
                QCOMPARE(reduced[std::size_t(c)].high, 1.0);
        }
        QCOMPARE(reduced[std::size_t(tallColumn)].high, 50.0);
        QCOMPARE(highest, 50.0);
    }

    void emptyAndNegativeBarsInAColumn()
    {
        // Six bars in three columns make pairs: two empty ones, then -3 and 2, then two empty
        // ones. The middle column must keep both extremes, not just the larger.
        const std::vector<BarColumn> c = BarColumns::reduce({None, None, -3, 2, None, None}, 3);
        QVERIFY(!c[0].hasBar);
        QVERIFY(c[1].hasBar);
        QCOMPARE(c[1].low, -3.0);
        QCOMPARE(c[1].high, 2.0);
        QVERIFY(!c[2].hasBar);
        // The column knows its first bar, 2 * 2 = 4, even though that bar is empty.
        QCOMPARE(c[2].firstBar, 4);
    }

    void seriesFollowsOpenCloseAndPost()
    {
        fill({1, 2, QVariant(), 4});
        BarSeries series;
        series.setValueField(QStringLiteral("Количество"));
        series.setLabelField(QStringLiteral("Дата"));
        series.setDataSet(m_lines.get());
        QCOMPARE(series.count(), 0); // closed: nothing to draw

        m_lines->open();
        QCOMPARE(series.count(), 4);
        QCOMPARE(series.value(1), 2.0);
        // The empty quantity keeps its place in the series, so the count stays 4 and later bars
        // keep their row numbers.
        QVERIFY(!series.hasBar(2));
        QCOMPARE(series.label(3), QStringLiteral("04.01.2026"));

        m_lines->moveTo(2);
        m_lines->setValue(QStringLiteral("Количество"), 9);
        QCOMPARE(series.hasBar(2), false); // nothing posted yet
        m_lines->post();
        QVERIFY(series.hasBar(2));
        QCOMPARE(series.value(2), 9.0);
        // The series has read the rows again by now, and the current row is still the posted one.
        QCOMPARE(m_lines->recNo(), 2);

        m_lines->close();
        QCOMPARE(series.count(), 0);
    }

    void refillLeavesTheCurrentRowAndItsViewsAlone()
    {
        fill({1, 2, 3});
        m_lines->open();
        m_lines->moveTo(1);
        BarSeries series;
        series.setValueField(QStringLiteral("Количество"));
        // The spies start after open() and moveTo(), whose own signals would count, and before
        // setDataSet(), whose first fill must be silent as well.
        QSignalSpy moved(m_lines.get(), &Dataset::currentChanged);
        QSignalSpy reset(m_lines.get(), &Dataset::rowsReset);
        series.setDataSet(m_lines.get());
        series.refill();
        QCOMPARE(series.count(), 3);
        QCOMPARE(m_lines->recNo(), 1);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(reset.count(), 0);
    }

    void tallBarAmongManyNarrowOnesIsPainted()
    {
        // Across 600 pixels this is more than 333 bars a column, so a chart that drew a sample of
        // them would probably miss the single tall one.
        QVariantList quantities(200000, 1);
        quantities[123457] = 100;
        fill(quantities);
        m_lines->open();
        DBChart chart;
        chart.resize(600, 400);
        chart.series()->setValueField(QStringLiteral("Количество"));
        chart.series()->setLabelField(QStringLiteral("Дата"));
        chart.series()->setDataSet(m_lines.get());
        // Grabbing does the painting, so the plot area and the labels are read after it.
        const QImage image = chart.grab().toImage();
        const QRect plot = chart.plotRect();
        // The scale ends at the tall bar: it reaches the plot's top.
        QVERIFY2(std::abs(topmostRed(image) - plot.top()) <= 1, qPrintable(QString::number(topmostRed(image))));
        QVERIFY(!chart.paintedLabels().isEmpty());
        // Far fewer labels than bars: they have to be thinned out to stay readable.
        QVERIFY(chart.paintedLabels().size() < 20);
    }

    void emptyQuantitiesPaintNoBar()
    {
        fill({QVariant(), QVariant()});
        m_lines->open();
        DBChart chart;
        chart.resize(400, 300);
        chart.series()->setValueField(QStringLiteral("Количество"));
        chart.series()->setLabelField(QStringLiteral("Дата"));
        chart.series()->setDataSet(m_lines.get());
        // No red anywhere, yet both dates are still labelled: an empty row takes its place on the
        // axis.
        QCOMPARE(topmostRed(chart.grab().toImage()), -1);
        QCOMPARE(chart.paintedLabels(), (QStringList{"01.01.2026", "02.01.2026"}));

        m_lines->moveTo(1);
        m_lines->setValue(QStringLiteral("Количество"), 3);
        m_lines->post();
        // A new grab, since the first picture was taken before the post.
        QVERIFY(topmostRed(chart.grab().toImage()) >= 0);
    }
};

QTEST_MAIN(ChartTest)
#include "tst_chart.moc"
