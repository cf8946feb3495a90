#pragma once
// Turns what a user typed into a field's value: empty numbers become null,
// anything that is not a number for a numeric field is refused.
#include "FieldDef.h"

#include <QVariant>

class QObject;
class QValidator;

namespace FieldText {
// Throws DatabaseError naming the field when the text is no valid value.
QVariant parse(const FieldDef& field, const QString& text);
bool isValid(const FieldDef& field, const QString& text);
// Lets only characters of a number be typed into a numeric field.
QValidator* validator(FieldType type, QObject* parent);
}
