#include "SqliteDialect.h"

#include "AuditText.h"

#include <QDateTime>
#include <QSqlDriver>
#include <sqlite3.h>

// Widths are enforced by the store itself, so an over-long value is refused
// whoever writes it. Dates are kept as local-time text that sorts in order.
QString SqliteDialect::columnDefinition(const ColumnSpec& c) const
{
    const QString q = quoteIdentifier(c.name);
    switch (c.kind) {
    case ColumnSpec::Key:
    case ColumnSpec::Surrogate: return q + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnSpec::Integer: return q + QStringLiteral(" INTEGER");
    case ColumnSpec::Real: return q + QStringLiteral(" REAL");
    case ColumnSpec::Text: return limitedText(c, QStringLiteral("TEXT"), QStringLiteral("length"));
    case ColumnSpec::Timestamp:
        return q + QStringLiteral(" DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))");
    }
    return q;
}

QStringList SqliteDialect::tableExtras(const TableSpec& table) const
{
    QStringList ddl;
    if (table.appendOnly)
        for (const char* event : {"UPDATE", "DELETE"})
            ddl << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, %4); END")
                       .arg(quoteIdentifier(table.name + QLatin1String("_no_") + QString::fromLatin1(event).toLower()),
                            QLatin1String(event), quoteIdentifier(table.name), AuditText::literal(QLatin1String(AuditText::refusal)));
    return ddl;
}

namespace {
// "Name=<value>; Lmane=<value>; ..." of the row called `row` (new or old).
QString rowSummary(const SqliteDialect& d, const TableSpec& table, const QString& row)
{
    QStringList parts;
    for (const QString& c : AuditText::recordedColumns(table))
        parts << QStringLiteral("'%1=' || coalesce(%2.%3, '')").arg(c, row, d.quoteIdentifier(c));
    return QStringLiteral("substr(%1, 1, 400)").arg(parts.join(QStringLiteral(" || '; ' || ")));
}
}

QStringList SqliteDialect::sessionAudit(const TableSpec& table, const QString& workstation) const
{
    if (!table.audited)
        return {};
    // A trigger may not name the database of a table it writes; the log is
    // found in the store, as the session has no table of that name.
    const QString log = quoteIdentifier(QLatin1String(auditTableName));
    const QString target = QStringLiteral("main.") + quoteIdentifier(table.name);
    const QString key = quoteIdentifier(AuditText::keyOf(table));
    const QString who = AuditText::literal(workstation);
    const QString name = AuditText::literal(table.name);
    const auto trigger = [&](const char* event) {
        return quoteIdentifier(QStringLiteral("kolvatur_audit_%1_%2").arg(table.name, QLatin1String(event)));
    };
    QStringList changes;
    for (const QString& c : AuditText::recordedColumns(table)) {
        const QString q = quoteIdentifier(c);
        changes << QStringLiteral("INSERT INTO %1 (Workstation, TableName, RowKey, Action, ColumnName, OldValue, NewValue) "
                                  "SELECT %2, %3, new.%4, 'update', %5, substr(old.%6, 1, 400), substr(new.%6, 1, 400) "
                                  "WHERE old.%6 IS NOT new.%6;")
                       .arg(log, who, name, key, AuditText::literal(c), q);
    }
    return {
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN "
                       "INSERT INTO %3 (Workstation, TableName, RowKey, Action, NewValue) VALUES (%4, %5, new.%6, 'insert', %7); END")
            .arg(trigger("insert"), target, log, who, name, key, rowSummary(*this, table, QStringLiteral("new"))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON %2 BEGIN %3 END")
            .arg(trigger("update"), target, changes.join(QLatin1Char(' '))),
        QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN "
                       "INSERT INTO %3 (Workstation, TableName, RowKey, Action, OldValue) VALUES (%4, %5, old.%6, 'delete', %7); END")
            .arg(trigger("delete"), target, log, who, name, key, rowSummary(*this, table, QStringLiteral("old"))),
    };
}

QString SqliteDialect::quoteIdentifier(const QString& name) const
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Stored timestamps are local-time text, which strftime reads as it is.
QString SqliteDialect::dateText(const QString& quotedColumn) const
{
    return QStringLiteral("strftime('%d.%m.%Y',%1)").arg(quotedColumn);
}

QString SqliteDialect::between(const QString& quotedColumn, const QString& from, const QString& to) const
{
    return QStringLiteral("%1 between :%2 and :%3").arg(quotedColumn, from, to);
}

QString SqliteDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return quotedColumn + QStringLiteral(" IS ") + placeholder;
}

// Written as the stored timestamps are, so text comparison orders them as
// moments: a date alone is its day's first moment, and milliseconds are kept
// when there are any (the last moment of a day is 23:59:59.999).
QVariant SqliteDialect::toParameter(const QVariant& value) const
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime moment = value.toDateTime();
        return moment.toString(moment.time().msec() == 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    return value;
}

// SQLite's own lower() and NOCASE fold only ASCII letters: the shop's names are
// Cyrillic, so case is folded by Qt in a function of our own.
QString SqliteDialect::textEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return QStringLiteral("kolvatur_fold(rtrim(%1)) = kolvatur_fold(rtrim(%2))").arg(quotedColumn, placeholder);
}

namespace {
void foldCase(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(args[0]));
    const int bytes = sqlite3_value_bytes16(args[0]);
    const QString folded = QString::fromUtf16(text, bytes / 2).toCaseFolded();
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}
}

bool SqliteDialect::installFunctions(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* native = *static_cast<sqlite3* const*>(handle.data());
    return native
        && sqlite3_create_function_v2(native, "kolvatur_fold", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, foldCase,
                                      nullptr, nullptr, nullptr)
               == SQLITE_OK;
}
