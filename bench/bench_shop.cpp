// The large-shop benchmark: one table, every row measured in this run
// against its baseline, also measured in this run.
//   xvfb-run -a -s "-screen 0 1600x1000x24" bench_shop [clients cars lines]
//   ... bench_shop --server [clients cars lines | --shop FOLDER]: the server's table (see ServerRows)
// Without an X display the rows that start the real program are left out.
#include "ArchivePeriod.h"
#include "ArchiveSort.h"
#include "BarSeries.h"
#include "DBChart.h"
#include "DBGrid.h"
#include "Dataset.h"
#include "DemoSetup.h"
#include "MoveRows.h"
#include "ProgramRun.h"
#include "RawSqlite.h"
#include "ServerRows.h"
#include "Settings.h"
#include "ShopGenerator.h"
#include "SortRows.h"
#include "SqlText.h"
#include "Startup.h"
#include "StoreSchema.h"
#include "Timing.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {
// ---------------------------------------------------------------- the table

struct Row {
    QString operation;
    QString measured;
    QString baseline;
    // Measured divided by baseline, also in rows whose target is a speed-up.
    double ratio;
    QString target;
    // Callers with a second, absolute limit narrow this after the row has been added.
    bool met;
};

// Rows print in the order they were added. Several callers adjust table.back() straight after
// addRatio, so nothing may be added in between.
std::vector<Row> table;

// Three decimals below 10 ms and one from there on: 0.1234 becomes "0.123 ms", 1640 becomes
// "1640.0 ms".
QString ms(double v) { return QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 3 : 1); }

// Adds a row judged by value / base: 115 ms against 100 ms is 1.15 and misses an at-most limit of
// 1.1. A base of zero gives an infinite ratio, which misses such a limit as well. The extra text
// is only printed; a condition it mentions must be checked by the caller.
void addRatio(const QString& op, double value, double base, const QString& unit, double limit, bool atMost,
              const QString& extra = {})
{
    const double ratio = value / base;
    auto text = [&](double v) { return unit == QLatin1String("ms") ? ms(v) : QStringLiteral("%1 %2").arg(v, 0, 'f', 1).arg(unit); };
    const bool met = atMost ? ratio <= limit : ratio >= limit;
    table.push_back({op, text(value), text(base), ratio,
                     (atMost ? QStringLiteral("<= %1x") : QStringLiteral(">= %1x faster")).arg(limit) + extra, met});
}

void print()
{
    std::printf("\n| Operation | Measured | Baseline (same run) | Ratio | Target | Met |\n|---|---|---|---|---|---|\n");
    for (const Row& r : table)
        std::printf("| %s | %s | %s | %.3g | %s | %s |\n", qPrintable(r.operation), qPrintable(r.measured),
                    qPrintable(r.baseline), r.ratio, qPrintable(r.target), r.met ? "yes" : "NO");
    // Flushed so that the table is out before a failure message follows on stderr.
    std::fflush(stdout);
}

using Timing::median;
using Timing::secondsOf;

// The best of n runs: what the code costs when nothing else on the machine interferes.
double bestOf(int n, const std::function<void()>& body)
{
    double best = 1e30;
    for (int i = 0; i < n; ++i)
        best = std::min(best, secondsOf(body));
    return best;
}

// Progress goes to stderr, which leaves the table alone on stdout when the output is redirected.
void note(const char* what) { std::fprintf(stderr, "... %s\n", what); }

// ---------------------------------------------------------------- shops

struct Shop {
    QString configHome;
    QString settingsPath;
    // A file path for SQLite; for a shop on a server it holds the database's name instead.
    QString shopFile;
    QString carFile;
    // Stays 0 for the demo shop, so that shop cannot be used where figures are divided by lines.
    int lines = 0;
    // A file that does not exist counts as 0 bytes.
    qint64 fileBytes() const { return QFileInfo(shopFile).size() + QFileInfo(carFile).size(); }
};

// The demo shop (no size), or a generated one. With a server database named,
// the stores go into that new database on the PostgreSQL server libpq reaches,
// the car store in its own schema, as a shop with several workstations keeps
// them; the configuration written under `root` points Kolvatur at them.
Shop makeShop(const QString& root, const ShopSize* size, const QString& serverDatabase = {})
{
    Shop s;
    s.configHome = QDir(root).filePath(QStringLiteral("config"));
    // The settings file lies under Kolvatur/ in the config folder, because the started program is
    // given only configHome and has to find it from there.
    s.settingsPath = QDir(s.configHome).filePath(QStringLiteral("Kolvatur/Kolvatur.ini"));
    Settings settings(s.settingsPath);
    DemoSetup::writeConfig(settings, QDir(root).filePath(QStringLiteral("data")), QDir(root).filePath(QStringLiteral("games")));
    if (!serverDatabase.isEmpty()) {
        // Set after writeConfig so that these values are the ones that stand, and synced so that
        // they are in the file before anything else reads it.
        settings.setValue(QLatin1String(Settings::DatabaseDriver), QStringLiteral("QPSQL"));
        settings.setValue(QLatin1String(Settings::DatabaseName), serverDatabase);
        settings.setValue(QLatin1String(Settings::CarStoreSchema), QStringLiteral("kolvatur"));
        settings.sync();
    }
    if (!size) {
        DemoSetup::fillStores(settings);
    } else {
        Connection shop(QStringLiteral("gen-shop"), shopStoreParams(settings), StoreSchema::shop());
        Connection cars(QStringLiteral("gen-cars"), carStoreParams(settings), StoreSchema::cars());
        shop.create();
        cars.create();
        // The generator counts on empty tables, so a store that already has customers is refused.
        // The exception ends the run with the store's location in the message; create() has been
        // called by then, but no rows have been added.
        QSqlQuery existing(shop.database());
        if (existing.exec(QStringLiteral("select count(*) from customer")) && existing.next() && existing.value(0).toInt() > 0)
            throw std::runtime_error(qPrintable(QStringLiteral("%1 already holds a shop: name a new one").arg(shop.location())));
        ShopGenerator::fill(shop, cars, *size);
        s.lines = size->archiveLines;
    }
    s.shopFile = shopStoreParams(settings).database;
    s.carFile = carStoreParams(settings).database;
    return s;
}

// ---------------------------------------------------------------- the real program

void startupRows(const Shop& demo, const Shop& big)
{
    if (!ProgramRun::displayAvailable()) {
        std::fprintf(stderr, "no X display: the start-up and peak memory rows need one (run under xvfb-run)\n");
        return;
    }
    const QString program = QStringLiteral(KOLVATUR_PROGRAM);
    // Both shops are started in each round, one after the other, so a slow spell of the machine
    // weighs on both medians alike.
    std::vector<double> demoSplash, bigSplash, bigUsable, bigRss;
    // The first window comes in little more than 100 ms: a few milliseconds of
    // another process's work move a single start by a tenth, so take seven.
    for (int i = 0; i < 7; ++i) {
        note("starting Kolvatur on the demo shop and on the large shop");
        demoSplash.push_back(ProgramRun::run(program, demo.configHome).splashMs);
        const ProgramFigures f = ProgramRun::run(program, big.configHome);
        bigSplash.push_back(f.splashMs);
        // Both times count from the start of the process; the difference is the stretch between
        // the splash and the main window.
        bigUsable.push_back(f.mainMs - f.splashMs);
        bigRss.push_back(f.peakRssBytes);
    }
    addRatio(QStringLiteral("time to the first window on screen after start"), median(bigSplash), median(demoSplash),
             QStringLiteral("ms"), 1.1, true);
    // The baseline here is a fixed figure, 164 * 10 = 1640 ms, not a measurement. A limit of 1.0
    // means that loading must fit entirely within the splash's designed time.
    addRatio(QStringLiteral("time until the main window is usable (from the splash on screen)"), median(bigUsable), 1640,
             QStringLiteral("ms"), 1.0, true, QStringLiteral(" (the designed sequence: 164 ticks of 10 ms)"));
    // Memory is held against the size of the shop's two files on disk, both in units of 1,000,000
    // bytes: files of 200 MB allow a peak of 240 MB.
    addRatio(QStringLiteral("peak resident memory of Kolvatur"), median(bigRss) / 1e6, double(big.fileBytes()) / 1e6,
             QStringLiteral("MB"), 1.2, true);
}

// The same on a shop whose lines share no moment and no part number.
void distinctMemoryRow(const Shop& distinct)
{
    // Silent, since startupRows has already said that the display is missing.
    if (!ProgramRun::displayAvailable())
        return;
    std::vector<double> rss;
    for (int i = 0; i < 3; ++i) {
        note("starting Kolvatur on the shop whose lines do not repeat");
        rss.push_back(ProgramRun::run(QStringLiteral(KOLVATUR_PROGRAM), distinct.configHome).peakRssBytes);
    }
    addRatio(QStringLiteral("peak resident memory of Kolvatur, lines with their own moment and part number"), median(rss) / 1e6,
             double(distinct.fileBytes()) / 1e6, QStringLiteral("MB"), 1.5, true);
}

// Down keys sent to the started program: what the clerk gets, all it paints included.
void programMoveRow(const Shop& small, const Shop& big)
{
    if (!ProgramRun::displayAvailable())
        return;
    note("moving through the clients in the started Kolvatur");
    const QString program = QStringLiteral(KOLVATUR_PROGRAM);
    // The small shop has 200 clients, so its moves turn round after 190; the large one goes 4500
    // clients without repeating. The number of moves is the same for both, which makes the medians
    // comparable.
    const MoveFigures s = MoveRows::clientMoves(program, small.configHome, 4500, 190);
    const MoveFigures b = MoveRows::clientMoves(program, big.configHome, 4500, 4500);
    addRatio(QStringLiteral("client move with three grids following and the repaint, in the started Kolvatur (median)"),
             b.medianMs, s.medianMs, QStringLiteral("ms"), 1.5, true, QStringLiteral(", and <= 1 ms"));
    // The row has two conditions: 0.9 ms against 0.5 ms misses the ratio of 1.5, and 1.2 ms
    // against 1 ms misses the absolute limit.
    table.back().met = table.back().met && b.medianMs <= 1;
    std::fprintf(stderr, "    99th percentile %.3f ms (200 clients %.3f ms); Kolvatur's processor time per move %.3f ms (%.3f ms); "
                 "repaints in more than one frame: %d (%d)\n",
                 b.highMs, s.highMs, b.cpuMs, s.cpuMs, b.splitRepaints, s.splitRepaints);
    // What any move costs this program on this display when only the clients' grid changes.
    const MoveFigures still = MoveRows::clientMoves(program, big.configHome, 4500, 4500, {}, MoveRows::Details::Still);
    std::fprintf(stderr, "    the same moves with no grid following (\"Полные списки\" pressed first): median %.3f ms, "
                 "99th percentile %.3f ms, processor time per move %.3f ms\n",
                 still.medianMs, still.highMs, still.cpuMs);
}

// ---------------------------------------------------------------- the data module

QString selectOf(const Dataset* ds)
{
    // A dataset opened on a table has no statement of its own, so one is made from the table's
    // name. For the others the text still contains its named placeholders.
    if (!ds->tableName().isEmpty())
        return QStringLiteral("select * from ") + ds->connection()->dialect().quoteIdentifier(ds->tableName());
    return SqlText::join(ds->sql());
}

// The statement as the dataset runs it: '?' for each placeholder, its values in order.
QVariantList boundValues(const Dataset* ds, QString* sql)
{
    const SqlText::Positional p = SqlText::positional(SqlText::join(ds->sql()));
    *sql = p.sql;
    // A name may occur more than once in a statement. The map holds it once, while the list
    // repeats its value for each '?', in the order of p.names.
    QVariantMap params;
    for (const QString& name : p.names)
        params.insert(name, ds->param(name));
    QVariantList values;
    // Values go through the dialect, so the raw statement is given them in the form this store
    // uses.
    for (const QString& name : p.names)
        values << SqlText::paramValue(params, name, ds->connection()->dialect());
    return values;
}

// Seconds to step through the dataset's present statement with plain SQLite on a connection of its
// own. The statement, its values and the connection are prepared before the clock starts. Filters
// and orders set on the dataset are part of what is measured, so callers apply those first.
double rawStep(const Dataset* ds)
{
    QString sql;
    const QVariantList values = boundValues(ds, &sql);
    RawSqlite raw(ds->connection()->database().databaseName());
    return secondsOf([&] { raw.step(ds->tableName().isEmpty() ? sql : selectOf(ds), values); });
}

// The raw baseline is the sum over this list. It has to match what the data module loads at start:
// a dataset left out would make the baseline too short and the ratio too strict.
std::vector<Dataset*> startupDatasets(TDataModule3* dm)
{
    return {dm->ADOQuery1, dm->ADOQuery2, dm->ADOQuery6, dm->ADOQuery7, dm->ADOQuery8,
            dm->ADOTable1, dm->ADOTable2, dm->ADOTable3, dm->Table1};
}

// What the program does at start: every start-up dataset read on worker
// threads, then opened on this thread.
TDataModule3* openStartupDatasets(const Settings& settings)
{
    auto* dm = new TDataModule3(settings, nullptr, TDataModule3::Loading::Background);
    // Waits for the background reads and opens the datasets; they are not to be used before this
    // returns. The caller owns the module and deletes it.
    dm->finishLoading();
    return dm;
}

// Declared ahead because openRows calls both on the module it has just opened, which spares
// loading the large shop again.
void memoryRow(const Shop& big, TDataModule3* dm);
void layerMoveRow(TDataModule3* dm);

void openRows(const Shop& big)
{
    note("opening the start-up datasets");
    const Settings settings(big.settingsPath);
    double ours = 1e30, raw = 1e30;
    for (int i = 0; i < 2; ++i) {
        // Declared outside the timed body so that the module outlives it and its deletion is not
        // counted.
        TDataModule3* dm = nullptr;
        ours = std::min(ours, secondsOf([&] { dm = openStartupDatasets(settings); }));
        double sum = 0;
        for (Dataset* ds : startupDatasets(dm)) {
            // The statements are stepped one after another on this thread, whereas the module
            // reads on several; the ratio therefore includes what the threads gain.
            const double one = rawStep(ds);
            std::fprintf(stderr, "    %s stepped raw: %.0f ms\n", qPrintable(ds->objectName()), one * 1000);
            sum += one;
        }
        raw = std::min(raw, sum);
        // The second round's module serves the memory and move rows before it is deleted. By then
        // both rounds have contributed to the best times.
        if (i == 1) {
            addRatio(QStringLiteral("open all start-up datasets"), ours * 1000, raw * 1000, QStringLiteral("ms"), 1.5, true);
            memoryRow(big, dm);
            layerMoveRow(dm);
        }
        delete dm;
    }
}

// The archive table's own pages in the file, as SQLite counts them.
double fileBytesOfArchive(const Shop& big)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dbstat"));
    db.setDatabaseName(big.shopFile);
    db.open();
    double bytes = 0;
    {
        // The inner block ends the query, and the assignment after it lets go of the handle. Qt
        // wants both gone before removeDatabase, or it warns that the connection is still in use.
        QSqlQuery q(db);
        // dbstat lists the pages of each table and index under its own name, so the archive's
        // indexes are not counted. If the query fails the result stays 0, and the row that uses it
        // comes out as not met.
        q.exec(QStringLiteral("select sum(pgsize) from dbstat where name = 'orderAll'"));
        if (q.next())
            bytes = q.value(0).toDouble();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("dbstat"));
    return bytes;
}

// Prints the bytes of each column to stderr and adds one row for both datasets together. Snapshot
// and file are divided by the same big.lines, so a wrong count would distort the bytes shown but
// not the ratio; zero is not allowed.
void memoryRow(const Shop& big, TDataModule3* dm)
{
    for (const Dataset* ds : {dm->ADOTable1, dm->ADOQuery2})
        for (int f = 0; f < ds->fieldCount(); ++f)
            std::fprintf(stderr, "    %s.%s: %.1f bytes per line%s\n", qPrintable(ds->objectName()), qPrintable(ds->field(f).name),
                         double(ds->store().columnBytes(f)) / big.lines,
                         ds == dm->ADOQuery2 && ds->store().sharesColumn(f) ? " (held once with ADOTable1)" : "");
    const double snapshot = double(Dataset::storeBytes({dm->ADOTable1, dm->ADOQuery2})) / big.lines;
    addRatio(QStringLiteral("archive snapshot memory per line (ADOTable1 and ADOQuery2)"), snapshot,
             fileBytesOfArchive(big) / big.lines, QStringLiteral("B"), 1.0, true);
}

// A linear scan of the detail rows: what a move would cost with no key index.
void layerMoveRow(TDataModule3* dm)
{
    note("moving through the clients");
    Dataset* master = dm->ADOQuery1;
    // No more moves than there are clients, so that each one really changes the row and its
    // details.
    const int moves = std::min(master->recordCount(), 20000);
    master->first();
    // No grid is attached to this module, so the time is that of the datasets alone: the master's
    // step and the details that follow it.
    const double layer = secondsOf([&] {
        for (int i = 0; i < moves; ++i)
            master->next();
    }) / moves;
    master->first();

    // Clearing the master fields lifts the link to the current client, so the loop sees the whole
    // table. The keys go into a plain vector, which keeps the cost of reading datasets out of the
    // scan.
    auto keysOf = [](Dataset* ds, const QString& field) {
        ds->setMasterFields(QString());
        std::vector<qint64> keys;
        const int f = ds->fieldIndex(field);
        for (int r = 0; r < ds->recordCount(); ++r)
            keys.push_back(ds->value(r, f).toLongLong());
        return keys;
    };
    const std::vector<qint64> archive = keysOf(dm->ADOTable1, QStringLiteral("idcust"));
    const std::vector<qint64> cars = keysOf(dm->Table1, QStringLiteral("IdCust"));
    // Links both details to the client again; keysOf left them unlinked.
    dm->ADOTable1->setMasterFields(QStringLiteral("Номер"));
    dm->Table1->setMasterFields(QStringLiteral("Номер"));
    std::vector<int> found;
    // Each scan passes over both key lists in full, whichever client it looks for, so fifty are
    // enough for an average. Clearing found keeps its capacity, and allocation hardly counts.
    const int scans = 50;
    const double scan = secondsOf([&] {
        for (qint64 key = 1; key <= scans; ++key) {
            found.clear();
            for (std::size_t r = 0; r < archive.size(); ++r)
                if (archive[r] == key)
                    found.push_back(int(r));
            for (std::size_t r = 0; r < cars.size(); ++r)
                if (cars[r] == key)
                    found.push_back(int(r));
        }
    }) / scans;
    // Added directly because the target is a speed-up while the ratio column still shows measured
    // / baseline. A move of 0.002 ms against a scan of 4 ms prints 0.0005 and counts as 2000x.
    table.push_back({QStringLiteral("client move, layer only"), ms(layer * 1000), ms(scan * 1000), layer / scan,
                     QStringLiteral(">= 1000x faster"), scan / layer >= 1000});
}

void periodRow(TDataModule3* dm)
{
    note("filtering the archive by a year");
    const int year = QDate::currentDate().year() - 3;
    const ArchivePeriod period(QDate(year, 1, 1), QDate(year, 12, 31));
    double ours = 1e30, raw = 1e30;
    for (int i = 0; i < 3; ++i) {
        // The period goes to the list and to its sum, as the row's name says, and both are timed
        // as one action.
        ours = std::min(ours, secondsOf([&] {
            period.applyTo(*dm->ADOQuery2);
            period.applyTo(*dm->ADOQuery6);
        }));
        // Must come after applyTo: rawStep takes the statement and values from the datasets as
        // they stand, and these now carry the period.
        raw = std::min(raw, rawStep(dm->ADOQuery2) + rawStep(dm->ADOQuery6));
    }
    std::fprintf(stderr, "    %d lines in the year\n", dm->ADOQuery2->recordCount());
    addRatio(QStringLiteral("archive period filter + sum, one year"), ours * 1000, raw * 1000, QStringLiteral("ms"), 1.3, true);
    // The rows measured after this one need the whole archive again.
    ArchivePeriod::dropFrom(*dm->ADOQuery2);
    ArchivePeriod::dropFrom(*dm->ADOQuery6);
}

void sortRows(TDataModule3* dm)
{
    const struct {
        ArchiveSortKey key;
        const char* name;
    } keys[] = {{ArchiveSortKey::ClientNumber, "client"}, {ArchiveSortKey::Name, "firm"},
                {ArchiveSortKey::Price, "price"}, {ArchiveSortKey::Date, "date"}};
    for (const auto& k : keys)
        for (bool descending : {false, true}) {
            note("sorting the archive");
            double ours = 1e30, raw = 1e30;
            for (int i = 0; i < 2; ++i) {
                ours = std::min(ours, secondsOf([&] { ArchiveSort::applyTo(*dm->ADOQuery2, k.key, descending); }));
                // Taken after the sort, so that the raw statement is the one the list has been
                // left with.
                raw = std::min(raw, rawStep(dm->ADOQuery2));
            }
            addRatio(QStringLiteral("archive sort by %1 %2").arg(QLatin1String(k.name), descending ? QStringLiteral("desc") : QStringLiteral("asc")),
                     ours * 1000, raw * 1000, QStringLiteral("ms"), 1.3, true);
        }
    // Back to ascending dates, so the next rows start from a known order.
    ArchiveSort::applyTo(*dm->ADOQuery2, ArchiveSortKey::Date, false);
}

void sortInMemoryRows(TDataModule3* dm)
{
    for (const SortRows::Figure& f : SortRows::measure(*dm->ADOQuery2)) {
        // A sort that found its rows not current is labelled, since its time then includes reading
        // them.
        addRatio(f.operation + (f.inMemory ? QString() : QStringLiteral(" (read again)")), f.oursMs, f.baselineMs,
                 QStringLiteral("ms"), 1.5, true, QStringLiteral(", and <= 300 ms"));
        table.back().baseline += QStringLiteral(" std::stable_sort");
        // Both conditions must hold: 350 ms against 300 ms is within 1.5x, yet the row still
        // prints NO.
        table.back().met = table.back().met && f.oursMs <= 300;
    }
}

void chartRow(TDataModule3* dm)
{
    note("refilling and painting the chart");
    DBChart chart;
    chart.resize(745, 545);
    chart.series()->setValueField(QStringLiteral("Количество"));
    chart.series()->setLabelField(QStringLiteral("Дата"));
    chart.series()->setDataSet(dm->ADOQuery2);
    // grab() draws the widget without showing it. Refill and paint are timed together, because the
    // bars have to be rebuilt before they can be drawn.
    const double t = bestOf(3, [&] {
        chart.series()->refill();
        chart.grab();
    });
    // There is no baseline here, so the ratio column holds the share of the 300 ms allowed: 240 ms
    // prints as 0.8.
    table.push_back({QStringLiteral("chart refill and first paint, %1 lines").arg(dm->ADOQuery2->recordCount()), ms(t * 1000),
                     QStringLiteral("(absolute)"), t * 1000 / 300, QStringLiteral("<= 300 ms"), t <= 0.3});
}

// ---------------------------------------------------------------- the windows

void settle()
{
    // Posted events are delivered first, as they may ask for repaints; processEvents then carries
    // those out.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Seconds per Down key in the clients grid, repaint included, as the best of three rounds. The
// windows stay open on return: the caller has to call destroyAll before opening another shop, or
// may go on using Form2 and DataModule3.
double gridMove(const Shop& shop, int moves)
{
    const Settings settings(shop.settingsPath);
    if (!Startup::createAll(settings))
        throw std::runtime_error("the windows could not be created");
    Form2->show();
    Form2->DBGrid1->setFocus();
    settle();
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        // Each round starts from the first client again. With 150 moves and 200 clients in the
        // small shop, the cursor does not reach the end, where a key would move nothing.
        DataModule3->ADOQuery1->first();
        settle();
        const double t = secondsOf([&] {
            for (int i = 0; i < moves; ++i) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(Form2->DBGrid1, &down);
                // Inside the timed loop, so each key pays for its own repaint; without it, several
                // moves could merge into one paint.
                settle();
            }
        });
        best = std::min(best, t / moves);
    }
    return best;
}

void gridMoveRow(const Shop& small, const Shop& big)
{
    note("moving through the clients grid with the window painted");
    const double smallMove = gridMove(small, 150);
    // The small shop's windows must go before the large shop's are made, because both use the same
    // globals.
    Startup::destroyAll();
    // These windows are left open on purpose: the rows that follow in main work on this
    // DataModule3.
    const double bigMove = gridMove(big, 150);
    addRatio(QStringLiteral("client move with three grids following and the repaint"), bigMove * 1000, smallMove * 1000,
             QStringLiteral("ms"), 1.5, true, QStringLiteral(", and <= 1 ms"));
    table.back().met = table.back().met && bigMove <= 0.001;
}

// Compares the program's own button with the same move written in plain SQL. It needs the large
// shop's windows open, and each of the three rounds adds 2000 lines to the archive, so it comes
// after the rows that measure the archive.
void archiveMoveRow(const Shop& big)
{
    note("moving 1,000 current lines into the archive");
    TDataModule3* dm = DataModule3;
    const Connection& conn = *dm->ADOConnection1;
    double ours = 1e30, raw = 1e30;
    RawSqlite rawDb(big.shopFile);
    // The store logs every archive line it is given, in the same transaction;
    // the baseline's connection writes the same log through the same triggers.
    for (const TableSpec& shopTable : StoreSchema::shop().tables())
        for (const QString& statement : conn.dialect().sessionAudit(shopTable, QStringLiteral("BENCH")))
            rawDb.exec(statement);
    for (int i = 0; i < 3; ++i) {
        // Equal arguments add equal lines, so this call and the one before the raw run prepare the
        // same work.
        ShopGenerator::addCurrentOrder(conn, 1000, 50);
        // Lines were added behind the dataset's back; the refresh lets it see them before the
        // button is pressed, and is not timed.
        dm->ADOTable2->refresh();
        ours = std::min(ours, secondsOf([] { Form2->BitBtn10Click(); }));
        ShopGenerator::addCurrentOrder(conn, 1000, 50);
        raw = std::min(raw, secondsOf([&] {
            const ArchiveMoveText text = ShopStatements::archiveMove(conn.dialect());
            // Takes the write lock at once, so that the transaction does not begin as a reader and
            // then have to wait to write.
            rawDb.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // Read inside the transaction and bound into the copy, so no other writer can add a
            // line between the two.
            const qint64 lastLine = rawDb.integer(ShopStatements::lastCurrentOrderLine(conn.dialect()));
            rawDb.exec(SqlText::positional(SqlText::join(text.copy)).sql, {lastLine});
            rawDb.exec(text.deleteLine);
            rawDb.exec(QStringLiteral("COMMIT"));
            // The baseline also pays for reading the current lines and ADOQuery7's statement
            // afresh, after the commit.
            rawDb.step(selectOf(dm->ADOTable2));
            rawDb.step(SqlText::join(dm->ADOQuery7->sql()));
        }));
    }
    addRatio(QStringLiteral("move of 1,000 current lines to the archive (audit log written in both)"), ours * 1000, raw * 1000, QStringLiteral("ms"), 1.3, true);
}
}

namespace {
// "--server [clients cars lines]" writes a shop into a new database on the
// server libpq reaches and drops it afterwards; "--server --shop FOLDER"
// runs on one that "generate FOLDER ... --server DATABASE" wrote.
int serverTable(QStringList args, ShopSize size, const QTemporaryDir& dir)
{
    args.removeAll(QStringLiteral("--server"));
    const qsizetype shopAt = args.indexOf(QStringLiteral("--shop"));
    // A --shop at the very end, with no folder after it, counts as not given.
    const bool reuse = shopAt >= 0 && shopAt + 1 < args.size();
    if (!reuse && args.size() > 3 && args[1].toInt() > 0)
        size = {args[1].toInt(), args[2].toInt(), args[3].toInt()};
    // The process number keeps two benchmarks running at the same time out of each other's
    // database.
    const QString database = QStringLiteral("bench_shop_%1").arg(QCoreApplication::applicationPid());
    int rc = 0;
    try {
        QString configHome;
        if (reuse) {
            configHome = QDir(args.at(shopAt + 1)).filePath(QStringLiteral("config"));
        } else {
            note("generating the shop on the server");
            configHome = makeShop(dir.filePath(QStringLiteral("server")), &size, database).configHome;
        }
        ServerRows::run(configHome, [](const ServerRow& r) {
            addRatio(r.operation, r.measured, r.baseline, r.unit, r.limit, true, r.extra);
        });
    } catch (const std::exception& e) {
        // No return here: the database must still be dropped, and the rows measured so far are
        // still printed.
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    // Only a database made by this run is dropped; a shop named with --shop stays as it is.
    if (!reuse)
        ServerRows::dropDatabase(database);
    print();
    return rc;
}
}

// The first argument may pick a single task (memory, moves, sort, generate), each of which returns
// on its own; --server picks the server's table. Otherwise three shops are generated and the whole
// table is measured.
int main(int argc, char** argv)
{
    // This process draws off screen; the program it starts draws on the display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Numbers and dates are formatted alike whatever the machine's own locale is.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ShopSize size;
    // A word such as "generate" reads as 0 here, so the default sizes stay and the mode is looked
    // at further down.
    if (argc > 3 && atoi(argv[1]) > 0)
        size = {atoi(argv[1]), atoi(argv[2]), atoi(argv[3])};
    // 200 clients are enough for the 150 moves of gridMove and the cycle of 190 in programMoveRow;
    // fewer would let the cursor run into the end of the list.
    const ShopSize smallSize{200, 400, 2000};

    QTemporaryDir dir;
    // "memory FOLDER [lines]": the bytes per line of each archive column of a shop made by "generate".
    if (argc > 2 && QByteArray(argv[1]) == "memory") {
        // Only the fields that memoryRow and the loading use are filled in. lines must be given if
        // the shop was not made with a million.
        Shop shop;
        shop.settingsPath = QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("config/Kolvatur/Kolvatur.ini"));
        shop.shopFile = shopStoreParams(Settings(shop.settingsPath)).database;
        shop.lines = argc > 3 ? atoi(argv[3]) : 1000000;
        TDataModule3* dm = openStartupDatasets(Settings(shop.settingsPath));
        memoryRow(shop, dm);
        delete dm;
        print();
        return 0;
    }
    // "moves FOLDER [moves [cycle [screenshot.png|- [still]]]]": client moves in Kolvatur started on a shop made
    // by "generate"; with "still", after "Полные списки" (no grid follows the client).
    if (argc > 2 && QByteArray(argv[1]) == "moves")
        return MoveRows::printMoves(QStringLiteral(KOLVATUR_PROGRAM), QString::fromLocal8Bit(argv[2]), argc > 3 ? atoi(argv[3]) : 4500,
                                    argc > 4 ? atoi(argv[4]) : 1000000, argc > 5 && QByteArray(argv[5]) != "-" ? QString::fromLocal8Bit(argv[5]) : QString(),
                                    argc > 6 && QByteArray(argv[6]) == "still" ? MoveRows::Details::Still : MoveRows::Details::Follow);
    // "sort FOLDER": the archive sort rows alone, on a shop made by "generate",
    // with the windows made as the program makes them.
    if (argc > 2 && QByteArray(argv[1]) == "sort") {
        const Settings settings(QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("config/Kolvatur/Kolvatur.ini")));
        if (!Startup::createAll(settings))
            return 1;
        Form2->show();
        settle();
        sortInMemoryRows(DataModule3);
        Startup::destroyAll();
        print();
        return 0;
    }
    // "generate FOLDER [clients cars lines] [--server DATABASE] [--distinct]"
    // only makes the large shop, to run Kolvatur on by hand: in files under
    // FOLDER, or in a new database on the PostgreSQL server libpq reaches
    // (PGHOST, PGPORT, PGUSER); --distinct gives every line its own moment
    // and part number.
    if (argc > 2 && QByteArray(argv[1]) == "generate") {
        QStringList args = app.arguments().mid(3);
        QString server;
        // The option and its value are taken out before the sizes are read by place, so they may
        // stand before or after the numbers.
        if (const qsizetype at = args.indexOf(QStringLiteral("--server")); at >= 0 && at + 1 < args.size()) {
            server = args.at(at + 1);
            args.remove(at, 2);
        }
        size.distinctLines = args.removeAll(QStringLiteral("--distinct")) > 0;
        // The braces replace the whole struct, so the flag read just before has to be passed along
        // or it would fall back to false.
        if (args.size() >= 3)
            size = {args[0].toInt(), args[1].toInt(), args[2].toInt(), size.distinctLines};
        try {
            const Shop shop = makeShop(QString::fromLocal8Bit(argv[2]), &size, server);
            // Printed as an environment setting, ready to put in front of the command that starts
            // Kolvatur.
            std::printf("XDG_CONFIG_HOME=%s\n", qPrintable(shop.configHome));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "generate failed: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    // Tested after "generate", which has a --server option of its own with a database name behind
    // it.
    if (app.arguments().contains(QStringLiteral("--server")))
        return serverTable(app.arguments(), size, dir);
    try {
        note("generating the shops");
        QElapsedTimer t;
        t.start();
        const Shop demo = makeShop(dir.filePath(QStringLiteral("demo")), nullptr);
        const Shop small = makeShop(dir.filePath(QStringLiteral("small")), &smallSize);
        const Shop big = makeShop(dir.filePath(QStringLiteral("big")), &size);
        std::fprintf(stderr, "    %d clients, %d cars, %d archive lines: %.1f MB shop file, %.1f MB car file (%.1f s)\n",
                     size.clients, size.cars, size.archiveLines, QFileInfo(big.shopFile).size() / 1e6,
                     QFileInfo(big.carFile).size() / 1e6, t.elapsed() / 1000.0);

        startupRows(demo, big);
        programMoveRow(small, big);
        {
            // Same sizes and same draws as the large shop; only the moments and part numbers
            // differ, so the two memory rows can be compared.
            ShopSize distinctSize = size;
            distinctSize.distinctLines = true;
            note("generating the shop whose lines do not repeat");
            distinctMemoryRow(makeShop(dir.filePath(QStringLiteral("distinct")), &distinctSize));
            // Removed at once rather than with the temporary folder at the end, so the disk does
            // not hold two large shops for the rest of the run.
            QDir(dir.filePath(QStringLiteral("distinct"))).removeRecursively();
        }
        openRows(big);
        gridMoveRow(small, big);
        // Set only once gridMoveRow has opened the large shop's windows, and valid until
        // destroyAll; the rows below must stay between the two.
        TDataModule3* dm = DataModule3;
        periodRow(dm);
        sortRows(dm);
        sortInMemoryRows(dm);
        chartRow(dm);
        archiveMoveRow(big);
        Startup::destroyAll();
    } catch (const std::exception& e) {
        // The rows finished before the failure are still printed, followed by the reason.
        print();
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }
    print();
    return 0;
}
