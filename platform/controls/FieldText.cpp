#include "FieldText.h"

#include "DatabaseError.h"

#include <QLocale>

namespace {
[[noreturn]] void refuse(const FieldDef& field, const QString& text)
{
    throw DatabaseError(field.name, QStringLiteral("'%1' is not a valid value").arg(text));
}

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
    if (field.type == FieldType::Text)
        return text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    return parseNumber(field, trimmed);
}
