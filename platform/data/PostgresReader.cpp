#include "PostgresReader.h"

#include "DatabaseError.h"
#include "PostgresValues.h"

#include <QSqlDriver>
#include <algorithm>
#include <libpq-fe.h>
#include <memory>
#include <string>

namespace {
using namespace PostgresValues;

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

// ---------------------------------------------------------------- rows

// One row of COPY's output at a time, in its text form (fields between tabs,
// \N for a null) or its binary form (a length before each field, -1 for a null).
// Field n of a row goes to column n of the store.
class RowReader {
public:
    RowReader(ColumnStore& store, std::vector<Cell> cells, std::vector<Wire> wires, bool binary)
        : m_store(store), m_cells(std::move(cells)), m_wires(std::move(wires)), m_binary(binary) {}

    bool binary() const { return m_binary; }

    void read(std::string_view data)
    {
        if (m_binary)
            readBinary(data);
        else
            readText(data);
    }

private:
    struct Field {
        std::string_view bytes;
        bool null;
    };

    void readText(std::string_view line)
    {
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        m_fields.clear();
        for (std::size_t start = 0;;) {
            const std::size_t end = line.find('\t', start);
            const std::string_view field = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            m_fields.push_back({field, field == "\\N"});
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        emitRow();
    }

    // The first message starts with the header: its signature, flags and extension.
    void readBinary(std::string_view data)
    {
        static constexpr std::string_view signature("PGCOPY\n\377\r\n\0", 11);
        if (!m_headerRead && data.substr(0, signature.size()) == signature && data.size() >= 19) {
            const std::size_t extension = std::size_t(bigEndian<qint32>(data.data() + 15));
            data.remove_prefix(std::min(data.size(), 19 + extension));
            m_headerRead = true;
        }
        while (data.size() >= 2) {
            const qint16 count = bigEndian<qint16>(data.data());
            data.remove_prefix(2);
            if (count < 0)
                return; // the trailer
            m_fields.clear();
            for (int i = 0; i < count && data.size() >= 4; ++i) {
                const qint32 length = bigEndian<qint32>(data.data());
                data.remove_prefix(4);
                const std::size_t n = length < 0 ? 0 : std::min(data.size(), std::size_t(length));
                m_fields.push_back({data.substr(0, n), length < 0});
                data.remove_prefix(n);
            }
            emitRow();
        }
    }

    void emitRow()
    {
        const int row = m_store.appendRow();
        for (std::size_t col = 0; col < m_cells.size(); ++col) {
            if (col >= m_fields.size() || m_fields[col].null)
                continue;
            if (m_binary)
                setBinaryCell(m_store, row, int(col), m_cells[col], m_wires[col], m_fields[col].bytes, m_scratch);
            else
                setCell(m_store, row, int(col), m_cells[col], unescaped(m_fields[col].bytes, m_scratch));
        }
    }

    ColumnStore& m_store;
    std::vector<Cell> m_cells;
    std::vector<Wire> m_wires;
    bool m_binary;
    bool m_headerRead = false;
    std::vector<Field> m_fields;
    std::string m_scratch;
};

// A statement's columns as the server describes it, without running it;
// nothing when a column has a type this reader does not convert.
struct Description {
    std::vector<SnapshotLoader::Column> columns;
    std::vector<Cell> cells;
    std::vector<Wire> wires;
};

std::optional<Description> describeColumns(PGconn* conn, const QString& sql)
{
    expect(conn, PQprepare(conn, "", sql.toUtf8().constData(), 0, nullptr), PGRES_COMMAND_OK);
    const Result described = expect(conn, PQdescribePrepared(conn, ""), PGRES_COMMAND_OK);
    Description d;
    for (int c = 0; c < PQnfields(described.get()); ++c) {
        const std::optional<Cell> cell = cellOf(PQftype(described.get(), c));
        if (!cell)
            return std::nullopt;
        d.cells.push_back(*cell);
        d.wires.push_back(wireOf(PQftype(described.get(), c)));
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

// A statement ends where a trailing ';' would end COPY's own parentheses.
QByteArray inCopy(const QString& sql, bool binary)
{
    QString body = sql.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body = body.chopped(1).trimmed();
    return QByteArrayLiteral("COPY (") + body.toUtf8() + QByteArrayLiteral(") TO STDOUT")
         + (binary ? QByteArrayLiteral(" WITH (FORMAT binary)") : QByteArray());
}

void copyRows(PGconn* conn, const QString& sql, RowReader& rows)
{
    expect(conn, PQexec(conn, inCopy(sql, rows.binary()).constData()), PGRES_COPY_OUT);
    char* line = nullptr;
    int bytes = 0;
    while ((bytes = PQgetCopyData(conn, &line, 0)) > 0) {
        const std::unique_ptr<char, decltype(&PQfreemem)> owned(line, &PQfreemem);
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

std::optional<std::vector<SnapshotLoader::Column>> PostgresReader::describe(PGconn* conn, const QString& sql)
{
    const std::optional<Description> d = describeColumns(conn, sql);
    return d ? std::optional(d->columns) : std::nullopt;
}

std::optional<std::vector<SnapshotLoader::Column>> PostgresReader::load(PGconn* conn, const QString& sql, ColumnStore& store)
{
    // COPY tells nothing of its columns: the statement described first does.
    const std::optional<Description> leader = describeColumns(conn, sql);
    if (!leader)
        return std::nullopt;
    store.reset(typesOf(*leader));
    // The binary form costs the server less to write; a real's goes as text.
    const bool binary = std::find(leader->wires.begin(), leader->wires.end(), Wire::Float4) == leader->wires.end();
    RowReader rows(store, leader->cells, leader->wires, binary);
    copyRows(conn, sql, rows);
    store.finishLoading();
    return leader->columns;
}
