// Quick find on a large shop: the time from one typed character to the
// filtered client list, its grid and the followed cars grid, over the rows
// the program holds after start-up.
//   QT_QPA_PLATFORM=offscreen bench_quickfind [clients cars]
// Prints the median and worst keystroke per typed text and the first one
// after the lists are read (it builds the index); the target is 20 ms.
#include "ClientQuickFilter.h"
#include "DBGrid.h"
#include "Dataset.h"
#include "DemoSetup.h"
#include "Settings.h"
#include "ShopGenerator.h"
#include "Unit3.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
double msOf(const std::function<void()>& body)
{
    QElapsedTimer t;
    t.start();
    body();
    QCoreApplication::processEvents(); // the grids' repaint counts too
    return t.nsecsElapsed() / 1e6;
}

// "89161234567" as a clerk reads it out: "+7 (916) 123-45-67".
QString spelledOut(const QString& phone)
{
    const QString p = phone.trimmed().right(10);
    return QStringLiteral("+7 (%1) %2-%3-%4").arg(p.left(3), p.mid(3, 3), p.mid(6, 2), p.mid(8, 2));
}

struct Typed {
    QString label;
    QString text;
};

void typeAndReport(ClientQuickFilter& filter, const Dataset& clients, const Typed& t, double* worst)
{
    std::vector<double> keys;
    for (qsizetype n = 1; n <= t.text.size(); ++n)
        keys.push_back(msOf([&] { filter.setText(t.text.left(n)); }));
    const int found = clients.recordCount();
    keys.push_back(msOf([&] { filter.setText(QString()); })); // cleared again
    std::vector<double> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    *worst = std::max(*worst, sorted.back());
    std::printf("| %s \"%s\" | %zu | %.2f ms | %.2f ms | %d |\n", qPrintable(t.label), qPrintable(t.text), keys.size(),
                sorted[sorted.size() / 2], sorted.back(), found);
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    ShopSize size;
    size.clients = args.value(1, QStringLiteral("100000")).toInt();
    size.cars = args.value(2, QStringLiteral("200000")).toInt();
    size.archiveLines = 1000; // the archive plays no part here

    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("Kolvatur.ini")));
    DemoSetup::writeConfig(settings, dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("games")));
    {
        Connection shop(QStringLiteral("gen-shop"), shopStoreParams(settings), StoreSchema::shop());
        Connection cars(QStringLiteral("gen-cars"), carStoreParams(settings), StoreSchema::cars());
        shop.create();
        cars.create();
        std::fprintf(stderr, "generating %d clients and %d cars...\n", size.clients, size.cars);
        ShopGenerator::fill(shop, cars, size);
    }
    TDataModule3 dm(settings);
    DBGrid clientsGrid;
    clientsGrid.setDataSource(dm.DataSource1);
    DBGrid carsGrid;
    carsGrid.setDataSource(dm.DataSource2);
    clientsGrid.show();
    carsGrid.show();
    ClientQuickFilter filter(dm.ADOQuery1, dm.Table1);

    // Texts of real rows from the middle of the shop.
    Dataset& clients = *dm.ADOQuery1;
    const int middle = clients.recordCount() / 2;
    const QString phone = clients.value(middle, clients.fieldIndex(QStringLiteral("телефон"))).toString();
    const QString surname = clients.value(middle, clients.fieldIndex(QStringLiteral("Фамилия"))).toString().trimmed();
    Dataset& cars = *dm.Table1;
    const QString vin = cars.heldValue(cars.heldRowCount() / 2, cars.fieldIndex(QStringLiteral("Vin"))).toString().trimmed();

    std::printf("Quick find over %d clients and %d cars (target: at most 20 ms per keystroke)\n\n", clients.heldRowCount(),
                cars.heldRowCount());
    const double first = msOf([&] { filter.setText(QStringLiteral("9")); });
    filter.setText(QString());
    std::printf("first keystroke after the lists are read (builds the index): %.1f ms\n\n", first);
    std::printf("| Typed | Keystrokes | Median | Worst | Clients found |\n|---|---|---|---|---|\n");
    double worst = 0;
    const Typed texts[] = {{QStringLiteral("phone"), spelledOut(phone)},
                           {QStringLiteral("surname"), surname.toLower()},
                           {QStringLiteral("VIN tail"), vin.right(6).toLower()},
                           {QStringLiteral("common fragment"), QStringLiteral("ов")}};
    for (const Typed& t : texts)
        typeAndReport(filter, clients, t, &worst);
    std::printf("\nworst keystroke: %.2f ms (target 20 ms): %s\n", worst, worst <= 20 ? "met" : "NOT met");
    return 0;
}
