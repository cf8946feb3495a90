#pragma once
// The arithmetic a work order needs (line sums, the amount still due): an
// expression of numbers with + - * / and parentheses, as the template's
// calc section renders it. Numbers may be written as the locale shows them.
#include <QString>
#include <optional>

namespace ReportCalc {
// The value of the expression; an empty operand counts as 0. Nothing when
// the text holds something that is not a number, or divides by zero.
std::optional<double> evaluate(const QString& expression);
// The value as money in the current locale (two decimals); empty when there is none.
QString money(const QString& expression);
}
