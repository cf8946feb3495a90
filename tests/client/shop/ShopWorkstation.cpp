// One workstation of a shop, as a separate process for the tests of several
// workstations at once: it connects with the configuration the environment
// names, adds current order lines through the current order's dataset and,
// when asked, moves the current order to the archive after every round.
//   shop_workstation <number> <rounds> <lines per round> move|add <done file>
// Line numbers are "<workstation>-<round>-<line>", prices unique per line,
// so the test can account for every line. The workstations are made to
// overlap: an adding one waits after its first round until a move has taken
// a line of its own, prints "overlapped" when it sees its lines archived
// before its last round, and creates the done file when it ends; a moving one goes on moving after its rounds until that file is
// there. Exit code 0 when every command succeeded; otherwise the error is
// printed and the code is 1.
#include "ArchiveMove.h"
#include "Settings.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTextStream>
#include <functional>
#include <stdexcept>

namespace {
void addLine(Dataset& order, int workstation, int round, int line)
{
    order.insert();
    order.setValue(QStringLiteral("idcust"), 1 + (round + line) % 3);
    order.setValue(QStringLiteral("Firm"), QStringLiteral("WS-%1").arg(workstation));
    order.setValue(QStringLiteral("number"), QStringLiteral("%1-%2-%3").arg(workstation).arg(round).arg(line));
    order.setValue(QStringLiteral("Kol"), 1);
    order.setValue(QStringLiteral("cena"), workstation * 100000 + round * 100 + line);
    order.post();
}

int archivedLinesOf(Connection* store, int workstation)
{
    Dataset probe(QStringLiteral("probe"), store);
    probe.setSql({QStringLiteral("select count(*) from orderAll where Firm = '%1'").arg(QStringLiteral("WS-%1").arg(workstation))});
    probe.open();
    return probe.value(0).toInt();
}

// Polls until `done` holds; two minutes without it are an error of the test itself.
void waitFor(const std::function<bool()>& done, const char* what)
{
    QDeadlineTimer deadline(120000);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error(std::string("gave up waiting for ") + what);
        QThread::msleep(10);
    }
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        QTextStream(stderr) << "usage: shop_workstation <number> <rounds> <lines> move|add <done file>\n";
        return 2;
    }
    const int workstation = args[1].toInt();
    const int rounds = args[2].toInt();
    const int lines = args[3].toInt();
    const bool moves = args[4] == QLatin1String("move");
    const QString doneFile = args[5];
    try {
        Settings settings;
        TDataModule3 dm(settings);
        for (int round = 0; round < rounds; ++round) {
            if (!moves && round == rounds - 1 && archivedLinesOf(dm.ADOConnection1, workstation) > 0)
                QTextStream(stdout) << "overlapped\n";
            for (int line = 0; line < lines; ++line)
                addLine(*dm.ADOTable2, workstation, round, line);
            if (moves)
                ArchiveMove(dm.ADOQuery5).run();
            else if (round == 0)
                waitFor([&] { return archivedLinesOf(dm.ADOConnection1, workstation) > 0; }, "a move of this workstation's lines");
        }
        if (moves)
            waitFor([&] { ArchiveMove(dm.ADOQuery5).run(); return QFile::exists(doneFile); }, "the adding workstation");
        else
            QFile(doneFile).open(QIODevice::WriteOnly);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "workstation " << workstation << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
