#include "SqlText.h"

#include "DatabaseError.h"

QString SqlText::join(const QStringList& lines)
{
    QStringList parts;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            parts << line;
    return parts.join(QLatin1Char('\n'));
}

QStringList SqlText::placeholders(const QString& sql)
{
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            continue;
        }
        const bool castBefore = i > 0 && sql[i - 1] == QLatin1Char(':');
        if (c != QLatin1Char(':') || castBefore || i + 1 >= sql.size())
            continue;
        qsizetype j = i + 1;
        while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
            ++j;
        if (j > i + 1 && sql[i + 1] != QLatin1Char(':'))
            names << sql.mid(i + 1, j - i - 1);
        i = j - 1;
    }
    return names;
}

QVariantMap::const_iterator SqlText::findParam(const QVariantMap& params, const QString& name)
{
    auto it = params.constBegin();
    while (it != params.constEnd() && it.key().compare(name, Qt::CaseInsensitive) != 0)
        ++it;
    return it;
}

QVariant SqlText::paramValue(const QVariantMap& params, const QString& name, const SqlDialect& dialect)
{
    const auto it = findParam(params, name);
    if (it == params.constEnd())
        throw DatabaseError(QString(), QStringLiteral("Parameter '%1' has no value").arg(name));
    return dialect.toParameter(it.value());
}

void SqlText::bind(QSqlQuery& query, const QString& sql, const QVariantMap& params, const SqlDialect& dialect)
{
    for (const QString& name : placeholders(sql))
        query.bindValue(QLatin1Char(':') + name, paramValue(params, name, dialect));
}
