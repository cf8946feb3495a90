/*
 * Looks up stored clients and cars that match a new one and turns the first match into a question
 * for the clerk. A look-up runs a statement from ShopStatements and reads its columns by position,
 * so the column order there and the indexes here have to change together. Phones are matched in
 * two stages, a wide pattern in the store and then the quick find's key here; names and VINs rest
 * on the store's comparison alone.
 */
#include "DuplicateCheck.h"

#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"
#include "QuickFind.h"
#include "ShopStatements.h"

#include <optional>

namespace {
struct Client {
    QString name, surname, phone, phone2;
};

QString shown(const QVariant& v)
{
    return v.toString().trimmed();
}

// Every row of a look-up, as the store has it now.
QList<QVariantList> rows(Connection& c, const QString& sql, const QVariantMap& params)
{
    Dataset lookup(QStringLiteral("DuplicateCheck"), &c);
    lookup.setSql({sql});
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        lookup.setParam(it.key(), it.value());
    lookup.open();
    QList<QVariantList> out;
    for (int r = 0; r < lookup.recordCount(); ++r) {
        QVariantList row;
        for (int f = 0; f < lookup.fieldCount(); ++f)
            row << lookup.value(r, f);
        out << row;
    }
    return out;
}

// Rows are (Idcust, Name, Lmane, Phone, Phone2).
Client clientOf(const QVariantList& row)
{
    return {shown(row.value(1)), shown(row.value(2)), shown(row.value(3)), shown(row.value(4))};
}

QString named(const Client& c, const QString& phone)
{
    // Surname Иванов, name Иван and phone 89041234567 give "Иванов Иван, 89041234567".
    QString who = c.surname;
    if (!c.name.isEmpty())
        who += QLatin1Char(' ') + c.name;
    return who + QStringLiteral(", ") + phone;
}

// The stored client with this phone, and which of its phones it is.
std::optional<std::pair<Client, QString>> samePhone(Connection& shop, const QString& phone)
{
    const QString key = QuickFind::phoneKey(phone);
    // An empty key would make the pattern a bare %, which fits any stored phone.
    if (key.isEmpty())
        return std::nullopt;
    // The pattern only narrows: "…1234567" also ends "89161234567"; the keys decide.
    const QVariantMap params{{QLatin1String(ShopStatements::duplicatePhoneParam), QLatin1Char('%') + key}};
    // The phone +7 (904) 123-45-67 has the key 9041234567; the pattern %9041234567 brings a client
    // stored with 8-904-123-45-67, whose key is the same.
    for (const QVariantList& row : rows(shop, ShopStatements::clientsByPhonePattern(shop.dialect()), params)) {
        const Client c = clientOf(row);
        for (const QString& stored : {c.phone, c.phone2})
            if (!stored.isEmpty() && QuickFind::phoneKey(stored) == key)
                return std::make_pair(c, stored);
    }
    return std::nullopt;
}
}

QString DuplicateCheck::forClient(Connection& shop, const QString& name, const QString& surname, const QString& phone,
                                  const QString& phone2)
{
    // The main phone is tried first and the first match ends the check, so the clerk gets one
    // question even when phone and name both match.
    for (const QString& p : {phone, phone2})
        if (const auto found = samePhone(shop, p))
            return QStringLiteral("Клиент с таким телефоном уже есть: %1. Всё равно добавить?").arg(named(found->first, found->second));
    const QVariantMap params{{QLatin1String(ShopStatements::duplicateSurnameParam), surname},
                             {QLatin1String(ShopStatements::duplicateNameParam), name}};
    const QList<QVariantList> same = rows(shop, ShopStatements::clientsByName(shop.dialect()), params);
    if (!same.isEmpty()) {
        const Client c = clientOf(same.first());
        return QStringLiteral("Клиент с такими фамилией и именем уже есть: %1. Всё равно добавить?").arg(named(c, c.phone));
    }
    return {};
}

QString DuplicateCheck::forCar(Connection& cars, Connection& shop, const QString& vin)
{
    // A car without a VIN is not compared, or it could match other cars stored without one.
    if (vin.trimmed().isEmpty())
        return {};
    const QList<QVariantList> same
        = rows(cars, ShopStatements::carsByVin(cars.dialect()), {{QLatin1String(ShopStatements::duplicateVinParam), vin}});
    if (same.isEmpty())
        return {};
    // Rows are (IdCar, Model, Vin, IdCust).
    const QVariantList& car = same.first();
    QString text = QStringLiteral("Машина с таким VIN уже есть: %1, VIN %2").arg(shown(car.value(1)), shown(car.value(2)));
    // The owner's number comes from the car store and is read through double, so 12.0 becomes 12
    // for the look-up and a null becomes 0.
    const QList<QVariantList> owner = rows(shop, ShopStatements::clientByNumber(shop.dialect()),
                                           {{QLatin1String(ShopStatements::clientNumberParam), qint64(car.value(3).toDouble())}});
    // The two stores can disagree, so a missing owner only leaves the name out of the question.
    if (!owner.isEmpty()) {
        const Client c = clientOf(owner.first());
        text += QStringLiteral(", владелец %1").arg(named(c, c.phone));
    }
    return text + QStringLiteral(". Всё равно добавить?");
}
