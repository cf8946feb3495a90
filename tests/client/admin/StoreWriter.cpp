// A workstation that keeps writing: it stores numbered pairs of order lines,
// each pair in one transaction, until it is stopped. It says "writing" once
// the first pair is committed. Arguments: the store's file, or QPSQL and the
// database's name on the server libpq's environment names.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool onServer = app.arguments().value(1) == QLatin1String("QPSQL");
    QSqlDatabase db = QSqlDatabase::addDatabase(onServer ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"));
    db.setDatabaseName(app.arguments().value(onServer ? 2 : 1));
    if (!onServer)
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    for (int n = 1; n <= 1000000; ++n) {
        db.transaction();
        for (const char* half : {"first", "second"}) {
            q.prepare(QStringLiteral("INSERT INTO orderNow (idcust, Firm, number, description, Kol, cena) "
                                     "VALUES (1, 'writer', :n, :half, 1, 1)"));
            q.bindValue(QStringLiteral(":n"), QString::number(n));
            q.bindValue(QStringLiteral(":half"), QString::fromLatin1(half));
            if (!q.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                return 1;
            }
        }
        if (!db.commit())
            return 1;
        if (n == 1) {
            std::printf("writing\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
