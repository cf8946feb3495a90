// Data-layer figures on a generated database:
//   bench_dataset [clients=100000] [lines=1000000]
// Prints the time to open the archive table, its bytes per row, and the cost
// of one master move with the archive and car details following it.
#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"
#include "ShopStatements.h"
#include "StoreSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Fills customer and orderAll inside one transaction, as a commit per row would make the load far
// slower. The global generator is not seeded here, so owners, quantities and prices differ from
// run to run while the row counts stay the same.
void generate(Connection& conn, int clients, int lines)
{
    QSqlDatabase db = conn.database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into customer(Name, Lmane, Phone) values (?, ?, ?)"));
    for (int i = 0; i < clients; ++i) {
        q.addBindValue(QStringLiteral("Имя%1").arg(i % 1000));
        q.addBindValue(QStringLiteral("Фамилия%1").arg(i));
        q.addBindValue(QString::number(89000000000LL + i));
        q.exec();
    }
    q.prepare(QStringLiteral("insert into orderAll(idcust, Firm, number, description, Kol, cena) values (?, ?, ?, ?, ?, ?)"));
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < lines; ++i) {
        // Owners stay within 1 to clients, the numbers an empty customer table hands out, so that
        // each line belongs to a client main() will visit.
        q.addBindValue(1 + int(rng->bounded(clients)));
        q.addBindValue(QStringLiteral("Bosch"));
        q.addBindValue(QString::number(100000 + i));
        q.addBindValue(QStringLiteral("Фильтр масляный"));
        q.addBindValue(1 + int(rng->bounded(5)));
        q.addBindValue(100.0 + rng->bounded(5000));
        q.exec();
    }
    db.commit();
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? atoi(argv[1]) : 100000;
    const int lines = argc > 2 ? atoi(argv[2]) : 1000000;
    // Declared before conn, so it is destroyed after it and the directory is removed last.
    QTemporaryDir dir;
    Connection conn(QStringLiteral("bench"), ConnectionParams::sqliteFile(dir.filePath(QStringLiteral("big.sqlite"))),
                    StoreSchema::shop());
    conn.create();
    QElapsedTimer t;
    t.start();
    generate(conn, clients, lines);
    std::printf("generate %d clients, %d lines: %.2f s\n", clients, lines, t.elapsed() / 1000.0);

    Dataset master(QStringLiteral("ADOQuery1"), &conn);
    master.setSql(ShopStatements::definition(ShopStatement::ClientList, conn.dialect()).lines);
    DataSource src(QStringLiteral("DataSource1"));
    src.setDataSet(&master);
    Dataset archive(QStringLiteral("ADOTable1"), &conn);
    archive.setTableName(QStringLiteral("orderAll"));
    archive.setIndexFieldNames(QStringLiteral("idcust"));
    archive.setMasterSource(&src);
    archive.setMasterFields(QStringLiteral("Номер"));

    t.restart();
    // Opened while the master is still closed, so this figure holds no master moves.
    archive.open();
    std::printf("open %d archive lines: %.3f s, %.1f bytes per row\n", lines, t.elapsed() / 1000.0,
                double(archive.storeBytes()) / lines);
    t.restart();
    master.open();
    std::printf("open %d clients: %.3f s\n", clients, t.elapsed() / 1000.0);

    t.restart();
    long long seen = 0;
    // Reading the count after each move adds up the detail rows of the current client.
    for (master.first(); !master.eof(); master.next())
        seen += archive.recordCount();
    // Nanoseconds for the whole sweep, shared among the clients: 200000000 ns over 100000 clients
    // is 2000 ns, printed as 2.00 us.
    const double perMove = double(t.nsecsElapsed()) / clients;
    std::printf("master move with detail following: %.2f us per move (%lld detail rows seen)\n", perMove / 1000.0, seen);
    // Each line has exactly one owner, so the detail counts must add up to lines; any other sum
    // makes the exit code 1.
    return seen == lines ? 0 : 1;
}
