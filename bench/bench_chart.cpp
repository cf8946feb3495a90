// Orders chart figures on a generated archive:
//   bench_chart [lines=1000000] [picture.png]
// Prints the time to reopen the archive list with the chart following it
// (what "За весь период" costs), the chart's refill alone, and one paint of
// the chart at its window size. Runs headless unless a display is asked for.
#include "BarSeries.h"
#include "Connection.h"
#include "DBChart.h"
#include "Dataset.h"
#include "ShopStatements.h"
#include "StoreSchema.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Lines spread over three years, several per day, quantities 1 to 5 with now
// and then a large one and an empty one.
void generate(Connection& conn, int lines)
{
    QSqlDatabase db = conn.database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into orderAll(idcust, Firm, number, description, Kol, cena, Date) values (?, ?, ?, ?, ?, ?, ?)"));
    auto* rng = QRandomGenerator::global();
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    const qint64 span = 3LL * 365 * 24 * 3600;
    for (int i = 0; i < lines; ++i) {
        q.addBindValue(1 + int(rng->bounded(100000)));
        q.addBindValue(QStringLiteral("Bosch"));
        q.addBindValue(QString::number(100000 + i));
        q.addBindValue(QStringLiteral("Фильтр масляный"));
        q.addBindValue(i % 997 == 0 ? QVariant() : QVariant(i % 1009 == 0 ? 40 : 1 + int(rng->bounded(5))));
        q.addBindValue(100.0 + rng->bounded(5000));
        q.addBindValue(start.addSecs(span * i / lines).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        q.exec();
    }
    db.commit();
}

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    Connection conn(QStringLiteral("bench"), ConnectionParams::sqliteFile(dir.filePath(QStringLiteral("big.sqlite"))),
                    StoreSchema::shop());
    conn.create();
    QElapsedTimer t;
    t.start();
    generate(conn, lines);
    std::printf("generate %d archive lines: %.2f s\n", lines, seconds(t));

    const StatementDef def = ShopStatements::definition(ShopStatement::ArchiveList, conn.dialect());
    Dataset archive(QStringLiteral("ADOQuery2"), &conn);
    archive.setSql(def.lines);
    archive.setUpdateTable(def.updateTable, def.keyField, def.columns);

    DBChart chart;
    chart.resize(745, 545);
    chart.setTitle(QStringLiteral("График заказов"));
    chart.setChart3DPercent(50);
    chart.setZoom(84);
    chart.series()->setValueField(QStringLiteral("Количество"));
    chart.series()->setLabelField(QStringLiteral("Дата"));
    chart.series()->setDataSet(&archive);

    t.restart();
    archive.open();
    std::printf("open the archive list, chart refilled with it: %.3f s (%d bars)\n", seconds(t), chart.series()->count());

    QElapsedTimer refill;
    refill.start();
    chart.series()->refill();
    const double refillTime = seconds(refill);
    std::printf("chart refill alone: %.3f s\n", refillTime);

    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer paint;
        paint.start();
        const QImage image = chart.grab().toImage();
        best = std::min(best, seconds(paint));
        if (image.isNull())
            return 1;
    }
    std::printf("chart paint at 745x545: %.3f s (best of 5)\n", best);
    if (argc > 2)
        chart.grab().save(QString::fromLocal8Bit(argv[2]));
    std::printf("refill + paint: %.3f s\n", refillTime + best);

    t.restart();
    archive.close();
    archive.open();
    std::printf("whole period again (close, open, refill): %.3f s\n", seconds(t));

    // The list's own share of that, with no chart following it.
    chart.series()->setDataSet(nullptr);
    t.restart();
    archive.close();
    archive.open();
    std::printf("whole period without the chart (close, open): %.3f s\n", seconds(t));
    return 0;
}
