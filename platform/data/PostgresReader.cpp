#include "PostgresReader.h"

#include "DatabaseError.h"

#include <QDateTime>
#include <QSqlDriver>
#include <charconv>
#include <libpq-fe.h>
#include <memory>
#include <string>

namespace {
[[noreturn]] void fail(PGconn* conn)
{
    throw DatabaseError(QString(), QString::fromUtf8(PQerrorMessage(conn)).trimmed());
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result expect(PGconn* conn, PGresult* raw, ExecStatusType status)
{
    Result result(raw, &PQclear);
    if (!result || PQresultStatus(result.get()) != status)
        fail(conn);
    return result;
}

// How a column's text becomes a cell; the server's type numbers (pg_type.oid)
// mapped as Qt's driver maps them to value types.
enum class Cell { Integer, Bool, Float, Text, Date, Timestamp, DayText };

std::optional<Cell> cellOf(Oid type)
{
    switch (type) {
    case 20:   // int8
    case 21:   // int2
    case 23:   // int4
        return Cell::Integer;
    case 16: return Cell::Bool;
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return Cell::Float;
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
        return Cell::Text;
    case 1082: return Cell::Date;
    case 1114: return Cell::Timestamp;
    default: return std::nullopt;
    }
}

FieldType fieldTypeOf(Cell cell)
{
    switch (cell) {
    case Cell::Integer:
    case Cell::Bool: return FieldType::Integer;
    case Cell::Float: return FieldType::Float;
    default: return FieldType::Text;
    }
}

bool digitsAt(std::string_view text, std::size_t from, std::size_t count)
{
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// "yyyy-MM-dd", as the server writes a date under the ISO style Qt's driver sets.
bool isoDate(std::string_view text)
{
    return text.size() >= 10 && digitsAt(text, 0, 4) && text[4] == '-' && digitsAt(text, 5, 2) && text[7] == '-'
        && digitsAt(text, 8, 2);
}

// "yyyy-MM-dd HH:mm:ss" without a fraction: Qt rounds a fraction to
// milliseconds, which can carry into the next second.
bool isoMoment(std::string_view text)
{
    return text.size() == 19 && isoDate(text) && text[10] == ' ' && digitsAt(text, 11, 2) && text[13] == ':'
        && digitsAt(text, 14, 2) && text[16] == ':' && digitsAt(text, 17, 2);
}

// The moments shown as the embedded store keeps them (see SnapshotLoader):
// the common forms are taken as they are, any other goes through Qt as its driver does.
void setDate(ColumnStore& store, int row, int col, std::string_view text)
{
    if (text.size() == 10 && isoDate(text))
        return store.setUtf8(row, col, text.data(), 10);
    const QString parsed = QDate::fromString(QString::fromLatin1(text.data(), qsizetype(text.size())), Qt::ISODate)
                               .toString(QStringLiteral("yyyy-MM-dd"));
    store.setText(row, col, parsed);
}

void setTimestamp(ColumnStore& store, int row, int col, std::string_view text)
{
    if (isoMoment(text))
        return store.setUtf8(row, col, text.data(), 19);
    const QString parsed = QDateTime::fromString(QString::fromLatin1(text.data(), qsizetype(text.size())), Qt::ISODate)
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    store.setText(row, col, parsed);
}

// A moment's day as "dd.mm.yyyy", the text SqlDialect::dateText asks a server for.
void setDayText(ColumnStore& store, int row, int col, std::string_view text)
{
    if (isoDate(text) && (text.size() == 10 || text[10] == ' ')) {
        const char day[10] = {text[8], text[9], '.', text[5], text[6], '.', text[0], text[1], text[2], text[3]};
        return store.setUtf8(row, col, day, 10);
    }
    const QString parsed = QDateTime::fromString(QString::fromLatin1(text.data(), qsizetype(text.size())), Qt::ISODate)
                               .toString(QStringLiteral("dd.MM.yyyy"));
    store.setText(row, col, parsed);
}

void setNumber(ColumnStore& store, int row, int col, Cell cell, std::string_view text)
{
    const char* end = text.data() + text.size();
    if (cell == Cell::Integer) {
        qint64 value = 0;
        std::from_chars(text.data(), end, value);
        return store.setInteger(row, col, value);
    }
    double value = 0;
    if (std::from_chars(text.data(), end, value).ec != std::errc())
        value = QByteArray(text.data(), qsizetype(text.size())).toDouble(); // Infinity, NaN
    store.setFloat(row, col, value);
}

void setCell(ColumnStore& store, int row, int col, Cell cell, std::string_view text)
{
    switch (cell) {
    case Cell::Integer:
    case Cell::Float: return setNumber(store, row, col, cell, text);
    case Cell::Bool: return store.setInteger(row, col, text == "t" ? 1 : 0);
    case Cell::Text: return store.setUtf8(row, col, text.data(), int(text.size()));
    case Cell::Date: return setDate(store, row, col, text);
    case Cell::Timestamp: return setTimestamp(store, row, col, text);
    case Cell::DayText: return setDayText(store, row, col, text);
    }
}

// COPY's text form: a backslash escapes a tab, a line end or itself.
std::string_view unescaped(std::string_view field, std::string& scratch)
{
    if (field.find('\\') == std::string_view::npos)
        return field;
    scratch.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            scratch += field[i];
            continue;
        }
        switch (const char c = field[++i]) {
        case 'b': scratch += '\b'; break;
        case 'f': scratch += '\f'; break;
        case 'n': scratch += '\n'; break;
        case 'r': scratch += '\r'; break;
        case 't': scratch += '\t'; break;
        case 'v': scratch += '\v'; break;
        default: scratch += c; break;
        }
    }
    return scratch;
}

// Where a line's fields go: each column of the store takes the line's field `from`.
struct Target {
    ColumnStore* store;
    std::vector<int> from;
    std::vector<Cell> cells;
};

// One line of COPY's output: the fields between tabs, \N for a null.
class RowReader {
public:
    explicit RowReader(std::vector<Target> targets) : m_targets(std::move(targets)) {}

    void read(std::string_view line)
    {
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        m_fields.clear();
        for (std::size_t start = 0;;) {
            const std::size_t end = line.find('\t', start);
            m_fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        for (const Target& t : m_targets) {
            const int row = t.store->appendRow();
            for (std::size_t col = 0; col < t.from.size(); ++col) {
                const std::size_t from = std::size_t(t.from[col]);
                if (from < m_fields.size() && m_fields[from] != "\\N")
                    setCell(*t.store, row, int(col), t.cells[col], unescaped(m_fields[from], m_scratch));
            }
        }
    }

private:
    std::vector<Target> m_targets;
    std::vector<std::string_view> m_fields;
    std::string m_scratch;
};

// A statement's columns as the server describes it, without running it;
// nothing when a column has a type this reader does not convert.
struct Description {
    std::vector<SnapshotLoader::Column> columns;
    std::vector<Cell> cells;
};

std::optional<Description> describe(PGconn* conn, const QString& sql)
{
    expect(conn, PQprepare(conn, "", sql.toUtf8().constData(), 0, nullptr), PGRES_COMMAND_OK);
    const Result described = expect(conn, PQdescribePrepared(conn, ""), PGRES_COMMAND_OK);
    Description d;
    for (int c = 0; c < PQnfields(described.get()); ++c) {
        const std::optional<Cell> cell = cellOf(PQftype(described.get(), c));
        if (!cell)
            return std::nullopt;
        d.cells.push_back(*cell);
        d.columns.push_back({QString::fromUtf8(PQfname(described.get(), c)), fieldTypeOf(*cell)});
    }
    return d;
}

std::vector<FieldType> typesOf(const Description& d)
{
    std::vector<FieldType> types;
    for (const auto& c : d.columns)
        types.push_back(c.type);
    return types;
}

// The follower's own statement must give, column by column, what is taken
// from the leader's rows: a leader's column of the same type, or its day as text.
std::optional<Target> followerTarget(const Description& leader, const Description& follower,
                                     const PostgresReader::Follower& f)
{
    if (follower.columns.size() != f.columns.size())
        return std::nullopt;
    Target t{f.store, {}, {}};
    for (std::size_t c = 0; c < f.columns.size(); ++c) {
        const SnapshotLoader::FollowColumn& taken = f.columns[c];
        if (taken.from < 0 || std::size_t(taken.from) >= leader.cells.size())
            return std::nullopt;
        const Cell source = leader.cells[std::size_t(taken.from)];
        const bool day = taken.dayText && (source == Cell::Timestamp || source == Cell::Date);
        if (day ? follower.cells[c] != Cell::Text : (taken.dayText || follower.cells[c] != source))
            return std::nullopt;
        t.from.push_back(taken.from);
        t.cells.push_back(day ? Cell::DayText : source);
    }
    return t;
}

// A statement ends where a trailing ';' would end COPY's own parentheses.
QByteArray inCopy(const QString& sql)
{
    QString body = sql.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body = body.chopped(1).trimmed();
    return QByteArrayLiteral("COPY (") + body.toUtf8() + QByteArrayLiteral(") TO STDOUT");
}

void copyRows(PGconn* conn, const QString& sql, RowReader& rows)
{
    expect(conn, PQexec(conn, inCopy(sql).constData()), PGRES_COPY_OUT);
    char* line = nullptr;
    int bytes = 0;
    while ((bytes = PQgetCopyData(conn, &line, 0)) > 0) {
        std::unique_ptr<char, decltype(&PQfreemem)> owned(line, &PQfreemem);
        rows.read(std::string_view(line, std::size_t(bytes)));
    }
    // The end of the copy, or the error that cut it short.
    expect(conn, PQgetResult(conn), PGRES_COMMAND_OK);
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
}
}

PGconn* PostgresReader::handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type as the compiler spells it, after libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

PGconn* PostgresReader::idleHandle(const QSqlDatabase& db)
{
    PGconn* conn = db.isOpen() ? handleOf(db) : nullptr;
    // A statement of Qt's still fetching its rows owns the connection.
    return conn && PQtransactionStatus(conn) != PQTRANS_ACTIVE ? conn : nullptr;
}

std::optional<std::vector<SnapshotLoader::Column>> PostgresReader::load(PGconn* conn, const QString& sql, ColumnStore& store,
                                                                       Follower* follower)
{
    // COPY tells nothing of its columns: the statement described first does.
    const std::optional<Description> leader = describe(conn, sql);
    if (!leader)
        return std::nullopt;
    std::vector<Target> targets{{&store, {}, leader->cells}};
    for (int c = 0; c < int(leader->cells.size()); ++c)
        targets[0].from.push_back(c);
    if (follower) {
        const std::optional<Description> own = describe(conn, follower->sql);
        std::optional<Target> t = own ? followerTarget(*leader, *own, *follower) : std::nullopt;
        if (!t)
            return std::nullopt;
        follower->store->reset(typesOf(*own));
        follower->described = own->columns;
        targets.push_back(*t);
    }
    store.reset(typesOf(*leader));
    RowReader rows(std::move(targets));
    copyRows(conn, sql, rows);
    store.finishLoading();
    if (follower)
        follower->store->finishLoading();
    return leader->columns;
}
