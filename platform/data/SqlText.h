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
// Binds each placeholder of the text from params (by name, without regard to case).
void bind(QSqlQuery& query, const QString& sql, const QVariantMap& params, const SqlDialect& dialect);
}
