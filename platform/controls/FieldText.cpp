/*
 * Converts typed text to field values. parse is the one rule for what counts as valid, and isValid
 * runs it and turns the exception into false; validator is looser and only limits which characters
 * can be typed.
 */
#include "FieldText.h"

#include "DatabaseError.h"

#include <QLocale>
#include <QRegularExpressionValidator>

namespace {
[[noreturn]] void refuse(const FieldDef& field, const QString& text)
{
    throw DatabaseError(field.name, QStringLiteral("'%1' is not a valid value").arg(text));
}

// Tries the user's locale first and plain C notation second. Where the comma is the decimal sign,
// "1,5" gives 1.5; where the point groups digits, "1.234" gives 1234, as the first reading wins.
QVariant parseNumber(const FieldDef& field, const QString& text)
{
    bool ok = false;
    if (field.type == FieldType::Integer) {
        const qlonglong v = QLocale().toLongLong(text, &ok);
        if (ok)
            return v;
        const qlonglong c = QLocale::c().toLongLong(text, &ok);
        if (ok)
            return c;
    } else {
        const double v = QLocale().toDouble(text, &ok);
        if (ok)
            return v;
        const double c = QLocale::c().toDouble(text, &ok);
        if (ok)
            return c;
    }
    refuse(field, text);
}
}

QVariant FieldText::parse(const FieldDef& field, const QString& text)
{
    // Text is kept as typed, with its spaces, and an empty text does not become null.
    if (field.type == FieldType::Text)
        return text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    return parseNumber(field, trimmed);
}

bool FieldText::isValid(const FieldDef& field, const QString& text)
{
    try {
        parse(field, text);
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

QValidator* FieldText::validator(FieldType type, QObject* parent)
{
    if (type == FieldType::Text)
        return nullptr;
    // Each part is optional so that a number can be typed key by key: "-" and "1e" pass here,
    // though parse refuses them.
    const QString pattern = type == FieldType::Integer ? QStringLiteral("[-+]?\\d*")
                                                       : QStringLiteral("[-+]?\\d*([.,]\\d*)?([eE][-+]?\\d*)?");
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}
