// One counter of a shop while its server fails over, as a process of its
// own: it adds current order lines and moves them to the archive, and makes
// again whatever the server did not take, as a clerk would after the message,
// until the file STOP exists. One line on standard output per event:
//   stored <number> <ms since the epoch>     the line was reported stored
//   moved <ms>                               an archive move was reported done
//   failed <ms> <message>                    a command was refused
//   failover_workstation <workstation> <lines per round> <STOP>
#include "ArchiveMove.h"
#include "DatabaseError.h"
#include "Settings.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

namespace {
QTextStream out(stdout);

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Runs `command` until the server takes it; every refusal is reported once.
template <typename Command>
void untilTaken(Command command)
{
    for (;;) {
        try {
            command();
            return;
        } catch (const DatabaseError& e) {
            out << "failed " << now() << ' ' << QString::fromUtf8(e.what()).simplified() << Qt::endl;
            QThread::msleep(100);
        }
    }
}

void addLine(Dataset& order, int workstation, int round, int line)
{
    const QString number = QStringLiteral("%1-%2-%3").arg(workstation).arg(round).arg(line);
    order.insert();
    order.setValue(QStringLiteral("idcust"), 1 + (round + line) % 3);
    order.setValue(QStringLiteral("Firm"), QStringLiteral("WS-%1").arg(workstation));
    order.setValue(QStringLiteral("number"), number);
    order.setValue(QStringLiteral("Kol"), 1);
    order.setValue(QStringLiteral("cena"), workstation * 100000 + round * 100 + line);
    // A post the server refused keeps the line pending: posting again sends it again.
    untilTaken([&] { order.post(); });
    out << "stored " << number << ' ' << now() << Qt::endl;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: failover_workstation <workstation> <lines per round> <STOP>\n";
        return 2;
    }
    const int workstation = args[1].toInt();
    const int lines = args[2].toInt();
    try {
        Settings settings;
        TDataModule3 dm(settings);
        for (int round = 0; !QFileInfo::exists(args[3]); ++round) {
            for (int line = 0; line < lines; ++line)
                addLine(*dm.ADOTable2, workstation, round, line);
            untilTaken([&] { ArchiveMove(dm.ADOQuery5).run(); });
            out << "moved " << now() << Qt::endl;
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << "workstation " << workstation << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
