/*
 * Measures the program against a shop on a PostgreSQL server and hands each finished row to the
 * caller's callback. One row times whole starts of the program on an X display; the other opens
 * the start-up datasets in this process and compares that with the server's bare COPY of the same
 * statements. Progress and the per-dataset breakdown go to stderr and do not enter the rows. The
 * helpers take seconds from secondsOf, and the values become milliseconds only when printed or
 * added. Named database connections are reused from one dataset to the next, so each must be
 * removed before the name is opened again.
 */
#include "ServerRows.h"

#include "Dataset.h"
#include "PostgresReader.h"
#include "ProgramRun.h"
#include "Settings.h"
#include "ShopStatements.h"
#include "SnapshotLoader.h"
#include "StoreSchema.h"
#include "Timing.h"
#include "Unit3.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {
using Timing::median;
using Timing::secondsOf;

QString settingsPathOf(const QString& configHome)
{
    return QDir(configHome).filePath(QStringLiteral("Kolvatur/Kolvatur.ini"));
}

void startupRow(const QString& configHome, int lines, const std::function<void(const ServerRow&)>& add)
{
    // Without a display this row is left out and the run goes on to the next one.
    if (!ProgramRun::displayAvailable()) {
        std::fprintf(stderr, "no X display: the server's start-up row needs one (run under xvfb-run)\n");
        return;
    }
    std::vector<double> usable;
    for (int i = 0; i < 5; ++i) {
        std::fprintf(stderr, "... starting Kolvatur on the shop on the server\n");
        const ProgramFigures f = ProgramRun::run(QStringLiteral(KOLVATUR_PROGRAM), configHome);
        // Both figures count from the process start, so a splash at 180 ms and a main window at
        // 900 ms give 720 ms.
        usable.push_back(f.mainMs - f.splashMs);
        std::fprintf(stderr, "    main window usable %.0f ms after the splash\n", usable.back());
    }
    // The 1640 is the same length as sequenceEndMs in ProgramRun.cpp; the two have to change
    // together.
    add({QStringLiteral("main window usable, %1 lines, PostgreSQL on loopback (from the splash on screen)")
             .arg(QLocale(QLocale::English).toString(lines)),
         median(usable), 1640, QStringLiteral("ms"), 1.0, QStringLiteral(" (the designed sequence: 164 ticks of 10 ms)")});
}

// ---------------------------------------------------------------- the baseline

PGconn* libpqOf(const QSqlDatabase& db)
{
    PGconn* conn = PostgresReader::handleOf(db);
    if (!conn)
        throw std::runtime_error("the shop is not on a PostgreSQL server");
    return conn;
}

// Every row of the statement copied out by the server, each line handed
// over and dropped: no reader can have the rows sooner.
long long copyOut(PGconn* conn, const QString& sql, bool binary)
{
    // The statement goes inside parentheses, so it must be a single query without a closing
    // semicolon, and COPY takes no bound values.
    const QByteArray copy = QByteArrayLiteral("COPY (") + sql.toUtf8() + QByteArrayLiteral(") TO STDOUT")
                          + (binary ? QByteArrayLiteral(" WITH (FORMAT binary)") : QByteArray());
    // The result is not looked at here: if COPY did not start, PQgetCopyData returns -2 and the
    // check after the loop throws.
    PQclear(PQexec(conn, copy.constData()));
    long long bytes = 0;
    char* line = nullptr;
    int n = 0;
    // Blocks until a row is there. A positive n is its size in a buffer libpq allocated, which is
    // freed each time; -1 ends the data and -2 is an error.
    while ((n = PQgetCopyData(conn, &line, 0)) > 0) {
        bytes += n;
        PQfreemem(line);
    }
    // The server can still fail after the last row, so the command's final status is checked too.
    std::unique_ptr<PGresult, decltype(&PQclear)> end(PQgetResult(conn), &PQclear);
    if (n == -2 || !end || PQresultStatus(end.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(PQerrorMessage(conn));
    // libpq accepts no new command on the connection until PQgetResult has returned null.
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
    return bytes;
}

// Each dataset's statement on a session set up as its own (the car store's schema).
double copiedOut(const std::vector<Dataset*>& datasets, bool binary)
{
    double sum = 0;
    for (Dataset* ds : datasets) {
        // The inner block destroys every QSqlDatabase handle before removeDatabase, which would
        // otherwise warn that the connection is still in use.
        const QString name = QStringLiteral("bench-copy");
        {
            QSqlDatabase db = ds->connection()->openCopy(name);
            PGconn* conn = libpqOf(db);
            const QString sql = ds->selectText();
            long long bytes = 0;
            // Only the copy is timed; connecting and building the statement text stay outside.
            const double one = secondsOf([&] { bytes = copyOut(conn, sql, binary); });
            std::fprintf(stderr, "    %s copied out (%s): %.0f ms, %.1f MB\n", qPrintable(ds->objectName()),
                         binary ? "binary" : "text", one * 1000, bytes / 1e6);
            sum += one;
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    return sum;
}

// Each statement alone through Kolvatur's reader, to tell which of them the wait is.
void readOneByOne(const std::vector<Dataset*>& datasets)
{
    for (Dataset* ds : datasets) {
        const QString name = QStringLiteral("bench-read");
        {
            // The snapshot is declared outside the timed call, so freeing its rows is not counted.
            QSqlDatabase db = ds->connection()->openCopy(name);
            SnapshotLoader::Snapshot rows;
            const double one = secondsOf([&] {
                SnapshotLoader::load(db, ds->connection()->dialect(), ds->selectText(), ds->params(), rows.store);
            });
            std::fprintf(stderr, "    %s read alone: %.0f ms\n", qPrintable(ds->objectName()), one * 1000);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// The archive's one read for both datasets that show it, as the start makes it.
void readShared(Dataset* table, Dataset* list)
{
    const QString name = QStringLiteral("bench-shared");
    {
        QSqlDatabase db = table->connection()->openCopy(name);
        SnapshotLoader::Snapshot rows, listRows;
        bool shared = false;
        const double t = secondsOf([&] {
            // The return value tells whether one read served both datasets; when it is false, the
            // printed line says so.
            shared = SnapshotLoader::loadShared(db, table->connection()->dialect(), table->selectText(), rows, list->selectText(),
                                                ShopStatements::archiveListFromTable(), listRows);
        });
        std::fprintf(stderr, "    %s and %s read once: %.0f ms%s\n", qPrintable(table->objectName()), qPrintable(list->objectName()),
                     t * 1000, shared ? "" : " (not shared: read apart at start)");
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void openRow(const QString& configHome, const std::function<void(const ServerRow&)>& add)
{
    const Settings settings(settingsPathOf(configHome));
    // Larger than any real time, so the first round replaces both; the second keeps whichever is
    // lower.
    double ours = 1e30, raw = 1e30;
    for (int i = 0; i < 2; ++i) {
        std::fprintf(stderr, "... opening the start-up datasets on the server\n");
        std::unique_ptr<TDataModule3> dm;
        double connected = 0;
        // The outer time includes the inner one. finishLoading has to be inside it, so that
        // loading left to the background is waited for and counted.
        const double opened = secondsOf([&] {
            connected = secondsOf([&] { dm = std::make_unique<TDataModule3>(settings, nullptr, TDataModule3::Loading::Background); });
            dm->finishLoading();
        });
        ours = std::min(ours, opened);
        std::fprintf(stderr, "    opened in %.0f ms (the stores connected in %.0f ms)\n", opened * 1000, connected * 1000);
        // The datasets are reached through dm, so these pointers are good only until the round
        // ends.
        const std::vector<Dataset*> datasets{dm->ADOQuery1, dm->ADOQuery2, dm->ADOQuery6, dm->ADOQuery7, dm->ADOQuery8,
                                             dm->ADOTable1, dm->ADOTable2, dm->ADOTable3, dm->Table1};
        // Each format is summed over all the datasets before comparing: text at 0.40 s and binary
        // at 0.35 s give 0.35 s, even if text was quicker for one of them.
        raw = std::min({raw, copiedOut(datasets, false), copiedOut(datasets, true)});
        // The breakdown is for reading along only, so one round of it is enough.
        if (i == 0) {
            readOneByOne(datasets);
            readShared(dm->ADOTable1, dm->ADOQuery2);
        }
    }
    add({QStringLiteral("open all start-up datasets, PostgreSQL (against COPY TO STDOUT, the faster of text and binary)"),
         ours * 1000, raw * 1000, QStringLiteral("ms"), 1.5, QString()});
}
}

void ServerRows::run(const QString& configHome, const std::function<void(const ServerRow&)>& add)
{
    int lines = 0;
    {
        Connection shop(QStringLiteral("bench-count"), shopStoreParams(Settings(settingsPathOf(configHome))), StoreSchema::shop());
        shop.open();
        QSqlQuery q(shop.database());
        // If the count fails, lines stays 0; that changes only the row's label, not what is
        // measured.
        if (q.exec(QStringLiteral("select count(*) from orderAll")) && q.next())
            lines = q.value(0).toInt();
    }
    startupRow(configHome, lines, add);
    openRow(configHome, add);
}

void ServerRows::dropDatabase(const QString& name)
{
    const QString connection = QStringLiteral("bench-drop");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        // A session cannot drop the database it is connected to, so this one uses the server's
        // postgres database. No host or user is set, which leaves them to libpq's defaults.
        db.setDatabaseName(QStringLiteral("postgres"));
        QSqlQuery q(db);
        // The force option ends other sessions still on the database, which would otherwise block
        // the drop. A failure is only printed. If the connection never opened, the reason is in
        // the database's error, otherwise in the query's.
        if (!db.open() || !q.exec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(name)))
            std::fprintf(stderr, "could not drop the database %s: %s\n", qPrintable(name),
                         qPrintable((db.isOpen() ? q.lastError() : db.lastError()).text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}
