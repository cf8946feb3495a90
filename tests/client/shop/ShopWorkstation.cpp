// One workstation of a shop, as a separate process for the tests of several
// workstations at once: it connects with the configuration the environment
// names, adds current order lines through the current order's dataset and,
// when asked, moves the current order to the archive after every round.
//   shop_workstation <number> <rounds> <lines per round> move|add
// Line numbers are "<workstation>-<round>-<line>", prices unique per line,
// so the test can account for every line. Exit code 0 when every command
// succeeded; otherwise the error is printed and the code is 1.
#include "ArchiveMove.h"
#include "Settings.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <QTextStream>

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
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        QTextStream(stderr) << "usage: shop_workstation <number> <rounds> <lines> move|add\n";
        return 2;
    }
    const int workstation = args[1].toInt();
    const int rounds = args[2].toInt();
    const int lines = args[3].toInt();
    const bool moves = args[4] == QLatin1String("move");
    try {
        Settings settings;
        TDataModule3 dm(settings);
        for (int round = 0; round < rounds; ++round) {
            for (int line = 0; line < lines; ++line)
                addLine(*dm.ADOTable2, workstation, round, line);
            if (moves)
                ArchiveMove(dm.ADOQuery5).run();
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << "workstation " << workstation << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
