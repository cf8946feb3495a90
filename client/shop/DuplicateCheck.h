#pragma once
// Finds, in the stores themselves (so a row another workstation stored
// counts), a client or car that a new one would repeat, and words the
// question the clerk answers before it is stored anyway. No widgets.
#include <QString>

class Connection;

namespace DuplicateCheck {
// The question for a new client whose phone or second phone (normalised as
// the quick find does) stands in either phone column of a stored client, or
// whose surname and first name equal a stored client's; empty when none does.
QString forClient(Connection& shop, const QString& name, const QString& surname, const QString& phone, const QString& phone2);
// The question for a new car whose VIN a stored car has; empty when none has.
// The owner's name comes from the shop store, the car from the car store.
QString forCar(Connection& cars, Connection& shop, const QString& vin);
}
