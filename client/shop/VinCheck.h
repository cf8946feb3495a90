#pragma once
// The checks a VIN gets without going online: its form (17 characters, Latin
// letters and digits without I, O and Q), the maker its first three
// characters name, from a table shipped with the program, and the check digit
// where the maker's VINs carry one. None refuses a VIN: old and grey imports
// exist, so the clerk is asked instead.
#include <QString>
#include <QStringList>

namespace VinCheck {
// What is wrong with the VIN, one sentence each, as the clerk reads it; empty
// when it looks right.
QStringList problems(const QString& vin);
// The maker the first three characters name; empty when we do not know it.
QString maker(const QString& vin);
// Whether VINs of this maker carry the ISO 3779 check digit in position 9:
// North American ones, where the rule is law for every vehicle.
bool carriesCheckDigit(const QString& vin);
// The check digit a well-formed VIN should have ('0'-'9' or 'X').
QChar checkDigit(const QString& vin);
// The one question asked before storing a VIN with problems.
QString question(const QStringList& problems);
}
