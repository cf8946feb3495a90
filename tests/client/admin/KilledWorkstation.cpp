// A workstation the kill test stops with SIGKILL at a moment of its choosing:
// it opens the shop with the program's data module, posts order lines
// through the current order's dataset and moves the current order to the
// archive every few lines, saying on standard output what it is about to
// write and, flushed after the commit returned, what is written:
//   killed_workstation <workstation> <round> <lines> <lines between moves>
//   "post <number> <price>"   before the line is posted
//   "posted <number>"         once the post returned: the line is committed
//   "moving"                  before a move to the archive
//   "moved <count>"           once the move returned
// Numbers are "K<workstation>-<round>-<line>", the price unique per line.
// Exit code 0 when every write succeeded; otherwise the error is printed and the code is 1.
#include "ArchiveMove.h"
#include "Settings.h"
#include "Unit3.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

namespace {
void say(const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        QTextStream(stderr) << "usage: killed_workstation <workstation> <round> <lines> <lines between moves>\n";
        return 2;
    }
    const int workstation = args[1].toInt();
    const int round = args[2].toInt();
    const int lines = args[3].toInt();
    const int between = args[4].toInt();
    try {
        Settings settings;
        TDataModule3 dm(settings);
        Dataset& order = *dm.ADOTable2;
        for (int line = 0; line < lines; ++line) {
            const QString number = QStringLiteral("K%1-%2-%3").arg(workstation).arg(round).arg(line);
            const qint64 price = qint64(workstation) * 1000000 + qint64(round) * 1000 + line;
            say(QStringLiteral("post %1 %2").arg(number).arg(price));
            order.insert();
            order.setValue(QStringLiteral("idcust"), 1 + (round + line) % 3);
            order.setValue(QStringLiteral("Firm"), QStringLiteral("KILL-%1").arg(workstation));
            order.setValue(QStringLiteral("number"), number);
            order.setValue(QStringLiteral("Kol"), 1);
            order.setValue(QStringLiteral("cena"), double(price));
            order.post();
            say(QStringLiteral("posted %1").arg(number));
            if ((line + 1) % between == 0) {
                say(QStringLiteral("moving"));
                say(QStringLiteral("moved %1").arg(ArchiveMove(dm.ADOQuery5).run()));
            }
        }
    } catch (const std::exception& e) {
        QTextStream(stderr) << "workstation " << workstation << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
