/*
 * Builds one audit report from two stores. Each store is opened in turn, its log rows since the
 * given date are turned into text lines, and both sets land in one vector. That vector is then
 * sorted by time and only the texts are returned.
 */
#include "AuditReport.h"

#include "Connection.h"
#include "Dataset.h"
#include "ShopStatements.h"
#include "StoreSchema.h"
#include "Unit3.h"

#include <QDateTime>
#include <algorithm>

namespace {
struct Entry {
    QString at;
    QString text;
};

QString describe(const Dataset& log, int row)
{
    const auto text = [&](const char* field) { return log.value(row, log.fieldIndex(QLatin1String(field))).toString(); };
    const QString action = text("Action");
    QString what;
    // An update shows the old and the new value, an insert the new one alone, and other actions
    // the old one.
    if (action == QLatin1String("update"))
        what = QStringLiteral("%1: %2 -> %3").arg(text("ColumnName"), text("OldValue"), text("NewValue"));
    else
        what = text(action == QLatin1String("insert") ? "NewValue" : "OldValue");
    return QStringLiteral("%1  %2  %3 #%4  %5  %6")
        .arg(text("At"), text("Workstation"), text("TableName"), text("RowKey"), action, what);
}

void read(const QString& name, const ConnectionParams& params, const StoreSchema& schema, const QDate& since,
          std::vector<Entry>& entries)
{
    Connection store(name, params, schema);
    store.open();
    Dataset log(name, &store);
    log.setSql(ShopStatements::auditSince(store.dialect()));
    // A null date becomes the start of 1900, so the same query serves both cases.
    log.setParam(QStringLiteral("since"), since.isValid() ? since.startOfDay() : QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    log.open();
    const int at = log.fieldIndex(QStringLiteral("At"));
    for (int row = 0; row < log.recordCount(); ++row)
        entries.push_back({log.value(row, at).toString(), describe(log, row)});
}
}

QStringList AuditReport::lines(const Settings& settings, const QDate& since)
{
    std::vector<Entry> entries;
    read(QStringLiteral("audit-shop"), shopStoreParams(settings), StoreSchema::shop(), since, entries);
    read(QStringLiteral("audit-cars"), carStoreParams(settings), StoreSchema::cars(), since, entries);
    // Stable, so entries with equal times keep their reading order, shop before cars.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    QStringList out;
    for (const Entry& e : entries)
        out << e.text;
    return out;
}
