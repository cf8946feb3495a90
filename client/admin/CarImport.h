#pragma once
// Brings the cars of an old Paradox car table into the car store. The file's
// fields are matched to the store's columns by name whatever their case;
// each row is checked against the store's column sizes and refused with its
// row number and the reason; a car already stored (the same VIN and client)
// is skipped, so running it twice adds nothing twice; a car of a client the
// shop does not have is refused; the rest is stored in one transaction, all
// or nothing, that no other import or workstation can write into meanwhile.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;
class ParadoxTable;

struct RefusedCar {
    int row; // counted from 1 in the file's order
    QString reason;
};

struct CarImportResult {
    int stored = 0;
    int alreadyPresent = 0;
    QList<RefusedCar> refused;
    QStringList ignoredFields; // fields of the file that no column of the store takes
};

class CarImport {
public:
    // Throws ParadoxError when the table has no client number field to map.
    explicit CarImport(const ParadoxTable& table);

    // Checks every row against the clients of `shop`, then stores the good
    // ones not yet stored; throws DatabaseError or ParadoxError, and then
    // nothing is stored.
    CarImportResult run(Connection& cars, Connection& shop) const;

private:
    struct Car {
        QString model, vin, dvs, kpp;
        qint64 client = 0;
        QString key() const;
    };
    // The car in the record, or why it is refused.
    std::optional<Car> check(int index, const QSet<qint64>& clients, QString* reason) const;
    QString text(const QVariant& value, const QString& column, QString* reason) const;
    QStringList storedKeys(Connection& cars) const;
    static QSet<qint64> clientNumbers(Connection& shop);
    void store(const Connection& cars, const Car& car) const;

    const ParadoxTable& m_table;
    // The file's field index of each column of the store; -1 where the file has none.
    int m_model, m_vin, m_dvs, m_kpp, m_client;
};
