/*
 * Runs one import from the configuration check to the printed report. It opens the Paradox file
 * first, then the car store to write to and the shop store to look up clients, and hands both
 * connections to CarImport. Exceptions are not caught here: main() prints them and returns 1.
 */
#include "CarImportCommand.h"

#include "CarImport.h"
#include "Connection.h"
#include "ParadoxTable.h"
#include "Settings.h"
#include "StoreSchema.h"
#include "Unit3.h"

#include <QDir>
#include <QTextStream>

namespace {
QString rowNumbers(const QList<RefusedCar>& refused)
{
    QStringList rows;
    for (const RefusedCar& r : refused)
        rows << QString::number(r.row);
    return rows.join(QStringLiteral(", "));
}
}

int CarImportCommand::run(const QString& file, QTextStream& out, QTextStream& err)
{
    Settings settings;
    if (!settings.exists()) {
        err << "kolvatur-admin: there is no configuration " << settings.path()
            << "; write it first (see the README) or run \"kolvatur-admin init-demo\"\n";
        return 1;
    }
    const ParadoxTable table(file);
    // The import keeps a reference to the table, so the table must be declared first and outlive
    // it.
    const CarImport import(table);
    Connection cars(QStringLiteral("import-cars"), carStoreParams(settings), StoreSchema::cars());
    cars.open();
    Connection shop(QStringLiteral("import-cars-clients"), shopStoreParams(settings), StoreSchema::shop());
    shop.open();
    out << "Importing " << QDir::toNativeSeparators(file) << " (" << table.recordCount() << " rows, code page "
        << table.codePage() << ") into " << cars.location() << "\n";

    // Rows are reported only after run() has returned, thus after its commit; a failed import
    // prints no counts.
    const CarImportResult result = import.run(cars, shop);
    for (const RefusedCar& r : result.refused)
        out << "Row " << r.row << " refused: " << r.reason << "\n";
    if (!result.ignoredFields.isEmpty())
        out << "Fields not imported: " << result.ignoredFields.join(QStringLiteral(", ")) << "\n";
    out << "Stored " << result.stored << ", skipped as already present " << result.alreadyPresent << ", refused "
        << result.refused.size();
    if (!result.refused.isEmpty())
        out << " (rows " << rowNumbers(result.refused) << ")";
    out << ".\n";
    // Refused rows do not make the command fail, even when no row was stored.
    return 0;
}
