#include "SqlText.h"

#include "DatabaseError.h"

#include <QSqlError>

#include <vector>

namespace {
// Where one placeholder sits in the text: its colon and the length of its name.
struct Span {
    qsizetype colon;
    qsizetype nameLength;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The placeholders as the backends see them: a colon and a name, but not
// inside '...', "..." or [...] (doubled quotes just close and reopen), and
// not the second colon of a :: cast.
std::vector<Span> scan(const QString& sql)
{
    std::vector<Span> spans;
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
        if (c != QLatin1Char(':'))
            continue;
        if (i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            ++i; // a cast: the type name that follows is no placeholder
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && isNameChar(sql[end]))
            ++end;
        if (end > i + 1)
            spans.push_back({i, end - i - 1});
        i = end - 1;
    }
    return spans;
}
}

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
    for (const Span& s : scan(sql)) {
        const QString name = sql.mid(s.colon + 1, s.nameLength);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

SqlText::Positional SqlText::positional(const QString& sql)
{
    Positional out;
    qsizetype copied = 0;
    for (const Span& s : scan(sql)) {
        out.sql += QStringView(sql).mid(copied, s.colon - copied);
        out.sql += QLatin1Char('?');
        out.names << sql.mid(s.colon + 1, s.nameLength);
        copied = s.colon + 1 + s.nameLength;
    }
    out.sql += QStringView(sql).mid(copied);
    return out;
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

QString SqlText::errorText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

void SqlText::prepare(QSqlQuery& query, const QString& sql, const QVariantMap& params, const SqlDialect& dialect)
{
    // Bound by position: Qt's named binding misses Cyrillic placeholder names.
    const Positional text = positional(sql);
    if (!query.prepare(text.sql))
        throw DatabaseError(QString(), errorText(query.lastError()));
    for (const QString& name : text.names)
        query.addBindValue(paramValue(params, name, dialect));
}
