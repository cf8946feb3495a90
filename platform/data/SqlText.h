#pragma once
// Helpers for statement texts: joining slot lines and binding named parameters.
// Every statement is prepared through prepare(), on every backend.
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

namespace SqlText {
// Joins the lines into one statement; blank slot lines add nothing.
QString join(const QStringList& lines);
// Names of the :placeholders in the text, each once in order of first use,
// spelled as written, outside quoted strings, [names] and :: casts. Every
// backend binds all uses of one spelling together, so binding each listed
// name once fills the whole statement.
QStringList placeholders(const QString& sql);
// The text with every :placeholder replaced by '?', and the name of each '?'
// in order. Qt only recognises Latin placeholder names; '?' reaches every
// backend whatever the name is spelled in.
struct Positional {
    QString sql;
    QStringList names;
};
Positional positional(const QString& sql);
// The parameter of that name, matched without regard to case; end() if none.
QVariantMap::const_iterator findParam(const QVariantMap& params, const QString& name);
// The value bound for a placeholder, as the backend compares it; throws if it has none.
QVariant paramValue(const QVariantMap& params, const QString& name, const SqlDialect& dialect);
// Prepares the statement with every placeholder bound from params (by name,
// without regard to case); throws DatabaseError (without a source).
void prepare(QSqlQuery& query, const QString& sql, const QVariantMap& params, const SqlDialect& dialect);
// The database's own message where it gave one.
QString errorText(const QSqlError& error);
}
