#pragma once
// Helpers for statement texts: joining slot lines and binding named parameters.
#include "SqlDialect.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

namespace SqlText {
// Joins the lines into one statement; blank slot lines add nothing.
QString join(const QStringList& lines);
// Names of the :placeholders in the text, in order, outside quoted strings.
QStringList placeholders(const QString& sql);
// The parameter of that name, matched without regard to case; end() if none.
QVariantMap::const_iterator findParam(const QVariantMap& params, const QString& name);
// The value bound for a placeholder, as the backend compares it; throws if it has none.
QVariant paramValue(const QVariantMap& params, const QString& name, const SqlDialect& dialect);
// Binds each placeholder of the text from params (by name, without regard to case).
void bind(QSqlQuery& query, const QString& sql, const QVariantMap& params, const SqlDialect& dialect);
}
