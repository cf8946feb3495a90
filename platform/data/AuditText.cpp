/*
 * Derives column names and quoted text for audit triggers from a table's description.
 */
#include "AuditText.h"

QString AuditText::keyOf(const TableSpec& table)
{
    for (const ColumnSpec& c : table.columns)
        if (c.kind == ColumnSpec::Key || c.kind == ColumnSpec::Surrogate)
            return c.name;
    return {};
}

// Keeps the table's column order.
QStringList AuditText::recordedColumns(const TableSpec& table)
{
    QStringList names;
    for (const ColumnSpec& c : table.columns)
        if (c.kind != ColumnSpec::Key && c.kind != ColumnSpec::Surrogate)
            names << c.name;
    return names;
}

// Turns it's into 'it''s', so a quote inside the text does not end the literal.
QString AuditText::literal(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}
