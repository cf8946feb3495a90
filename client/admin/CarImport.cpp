/*
 * Turns the rows of a Paradox table into rows of the car store. The constructor maps the store's
 * columns to the file's field indexes, and check() uses these to make each record a Car or a
 * reason for refusal. run() checks the whole file against the shop's client numbers before it
 * begins the write transaction, in which it reads the stored cars' keys and inserts the cars not
 * yet known. File and store are compared through Car::key(), so both sides must trim their values
 * alike.
 */
#include "CarImport.h"

#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"
#include "ParadoxTable.h"
#include "ShopStatements.h"
#include "StoreSchema.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace {
const QString carTable = QStringLiteral("kolvaturParadox");
const QString source = QStringLiteral("import-cars");

QString column(const char* name)
{
    return StoreSchema::cars().columnName(carTable, QLatin1String(name));
}

// An empty text is stored as no value, as the Paradox table held it.
QVariant textParam(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Client numbers are whole and positive; 0 is what a Paradox number field
// holds when it was left empty.
std::optional<qint64> clientNumber(double value)
{
    // Every whole number up to 2^53 has an exact double, so the cast here and the one back in
    // store() lose nothing. 12.0 gives 12; 12.5, 0 and -3 give no number.
    if (!std::isfinite(value) || value < 1 || value > 9007199254740992.0 || value != std::floor(value))
        return std::nullopt;
    return qint64(value);
}
}

QString CarImport::Car::key() const
{
    // Without a VIN only the whole car tells two of one client apart.
    const QString id = vin.isEmpty() ? QStringLiteral("car\n%1\n%2\n%3").arg(model, dvs, kpp) : QStringLiteral("vin\n") + vin;
    // The prefix keeps a car without a VIN from matching one that has a VIN. Case is folded: VIN
    // "Ab1" of client 7 gives "vin\nab1\n7", while the same VIN under client 8 is another car.
    return id.toCaseFolded() + QLatin1Char('\n') + QString::number(client);
}

CarImport::CarImport(const ParadoxTable& table)
    : m_table(table),
      m_model(table.fieldIndex(column("Model"))),
      m_vin(table.fieldIndex(column("Vin"))),
      m_dvs(table.fieldIndex(column("DVS"))),
      m_kpp(table.fieldIndex(column("KPP"))),
      m_client(table.fieldIndex(column("IdCust")))
{
    // The other four fields may be missing and then count as empty. check() relies on this test
    // and uses m_client as an index directly.
    if (m_client < 0)
        throw ParadoxError(QStringLiteral("%1 has no field %2: the cars' owners are unknown")
                               .arg(table.path(), column("IdCust"))
                               .toStdString());
}

QString CarImport::text(const QVariant& value, const QString& name, QString* reason) const
{
    QString t;
    // With 15 digits a number field holding 1234567 becomes "1234567"; the default of six would
    // give "1.23457e+06".
    if (value.typeId() == QMetaType::Double)
        t = QString::number(value.toDouble(), 'g', 15);
    else
        t = value.toString().trimmed();
    const int size = StoreSchema::cars().textSize(carTable, name);
    // Only the first problem of a row is kept, and a size of 0 sets no limit. With a limit of 20,
    // a text of 21 characters refuses the row instead of being cut.
    if (reason->isEmpty() && size > 0 && t.size() > size)
        *reason = QStringLiteral("%1 \"%2\" has %3 characters; the car store keeps at most %4").arg(name, t).arg(t.size()).arg(size);
    return t;
}

std::optional<CarImport::Car> CarImport::check(int index, const QSet<qint64>& clients, QString* reason) const
{
    const ParadoxTable::Record r = m_table.record(index);
    *reason = r.problem;
    auto valueOf = [&](int field) { return field >= 0 ? r.values[field] : QVariant(); };
    Car car;
    car.model = text(valueOf(m_model), column("Model"), reason);
    car.vin = text(valueOf(m_vin), column("Vin"), reason);
    car.dvs = text(valueOf(m_dvs), column("DVS"), reason);
    car.kpp = text(valueOf(m_kpp), column("KPP"), reason);

    const QVariant owner = r.values[m_client];
    std::optional<qint64> client;
    if (owner.typeId() == QMetaType::Double) {
        client = clientNumber(owner.toDouble());
    } else if (!owner.isNull()) {
        // The client number may also stand in a text field: " 12 " is taken as 12, whatever the
        // machine's locale.
        bool isNumber = false;
        const double n = QLocale::c().toDouble(owner.toString().trimmed(), &isNumber);
        if (isNumber)
            client = clientNumber(n);
    }
    // A blank or 0 is reported as a missing number, while 12.5 or "abc" is quoted in the reason. A
    // problem found earlier in the row takes precedence.
    if (!client && reason->isEmpty()) {
        const QString shown = owner.typeId() == QMetaType::Double ? QString::number(owner.toDouble(), 'g', 15) : owner.toString().trimmed();
        *reason = shown.isEmpty() || shown == QLatin1String("0")
                      ? QStringLiteral("no client number in %1").arg(column("IdCust"))
                      : QStringLiteral("%1 \"%2\" is not a client number").arg(column("IdCust"), shown);
    }
    if (client && !clients.contains(*client) && reason->isEmpty())
        *reason = QStringLiteral("%1 %2: the shop has no such client").arg(column("IdCust")).arg(*client);
    if (!reason->isEmpty())
        return std::nullopt;
    car.client = *client;
    return car;
}

QStringList CarImport::storedKeys(Connection& cars) const
{
    Dataset stored(source, &cars);
    stored.setTableName(carTable);
    stored.open();
    const int model = stored.fieldIndex(column("Model"));
    const int vin = stored.fieldIndex(column("Vin"));
    const int dvs = stored.fieldIndex(column("DVS"));
    const int kpp = stored.fieldIndex(column("KPP"));
    const int client = stored.fieldIndex(column("IdCust"));
    QStringList keys;
    keys.reserve(stored.recordCount());
    for (int row = 0; row < stored.recordCount(); ++row) {
        Car car;
        car.model = stored.value(row, model).toString().trimmed();
        car.vin = stored.value(row, vin).toString().trimmed();
        car.dvs = stored.value(row, dvs).toString().trimmed();
        car.kpp = stored.value(row, kpp).toString().trimmed();
        // A checked car has a client of at least 1, so a stored row that falls back to 0 matches
        // no car of the file.
        car.client = clientNumber(stored.value(row, client).toDouble()).value_or(0);
        keys << car.key();
    }
    return keys;
}

QSet<qint64> CarImport::clientNumbers(Connection& shop)
{
    Dataset clients(source, &shop);
    clients.setTableName(QStringLiteral("customer"));
    clients.open();
    const int key = clients.fieldIndex(StoreSchema::shop().keyColumn(QStringLiteral("customer")));
    QSet<qint64> numbers;
    for (int row = 0; row < clients.recordCount(); ++row)
        numbers.insert(clients.value(row, key).toLongLong());
    return numbers;
}

void CarImport::store(const Connection& cars, const Car& car) const
{
    // The program's own statement for a new car, with its values slot filled.
    const QString insert = ShopStatements::definition(ShopStatement::AddCar, cars.dialect()).lines.first()
                           + QLatin1Char(' ') + ShopStatements::addCarValues();
    cars.exec(source, insert,
              {{QStringLiteral("model"), textParam(car.model)},
               {QStringLiteral("vin"), textParam(car.vin)},
               {QStringLiteral("dvs"), textParam(car.dvs)},
               {QStringLiteral("kpp"), textParam(car.kpp)},
               {QStringLiteral("idcust"), double(car.client)}});
}

CarImportResult CarImport::run(Connection& cars, Connection& shop) const
{
    CarImportResult result;
    for (int i = 0; i < m_table.fields().size(); ++i)
        if (i != m_model && i != m_vin && i != m_dvs && i != m_kpp && i != m_client)
            result.ignoredFields << m_table.fields()[i].name;

    // Reading and checking the file come before the write transaction: a record that cannot be
    // read throws here, with nothing to roll back.
    const QSet<qint64> clients = clientNumbers(shop);
    std::vector<Car> good;
    for (int i = 0; i < m_table.recordCount(); ++i) {
        QString reason;
        if (std::optional<Car> car = check(i, clients, &reason))
            good.push_back(*car);
        else
            result.refused.push_back({i + 1, reason});
    }

    // No other workstation's car can come between the look-up and the inserts.
    cars.beginWrite(source);
    try {
        if (const QString lock = cars.dialect().lockForWrite(cars.dialect().quoteIdentifier(carTable)); !lock.isEmpty())
            cars.exec(source, lock);
        const QStringList stored = storedKeys(cars);
        QSet<QString> known(stored.begin(), stored.end());
        for (const Car& car : good) {
            if (known.contains(car.key())) {
                ++result.alreadyPresent;
                continue;
            }
            store(cars, car);
            // A car listed twice in the file is stored once; its second row counts as already
            // present.
            known.insert(car.key());
            ++result.stored;
        }
        cars.commit(source);
    } catch (...) {
        // A failed insert or commit also undoes the inserts before it, and the caller gets the
        // error instead of a result.
        cars.rollback();
        throw;
    }
    return result;
}
