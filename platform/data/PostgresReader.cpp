#include "PostgresReader.h"

#include "DatabaseError.h"

#include <QDateTime>
#include <QSqlDriver>
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <cstring>
#include <limits>
#include <type_traits>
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

// How a column travels in COPY's binary form; a real (float4) goes as text,
// where it is read as the decimal digits Qt's driver reads.
enum class Wire { Int2, Int4, Int8, Bool, Float4, Float8, Numeric, Text, Date, Timestamp };

Wire wireOf(Oid type)
{
    switch (type) {
    case 21: return Wire::Int2;
    case 23: return Wire::Int4;
    case 20: return Wire::Int8;
    case 16: return Wire::Bool;
    case 700: return Wire::Float4;
    case 701: return Wire::Float8;
    case 1700: return Wire::Numeric;
    case 1082: return Wire::Date;
    case 1114: return Wire::Timestamp;
    default: return Wire::Text;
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

// ---------------------------------------------------------------- COPY's binary form

template <typename T>
T bigEndian(const char* p)
{
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v = std::make_unsigned_t<T>((v << 8) | std::uint8_t(p[i]));
    return T(v);
}

// The server's own text for its binary values (ISO date style), so that the
// same text rules convert them as they convert COPY's text form.
struct Civil {
    int year;
    unsigned month, day;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar (H. Hinnant's civil_from_days).
Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {int(yoe + era * 400 + (m <= 2)), m, d};
}

constexpr qint64 daysFrom1970To2000 = 10957;

// Zero-padded decimal digits, `width` at least: snprintf costs more than
// the rest of a row.
void appendNumber(std::string& out, qint64 value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width)
        digits[n++] = '0';
    while (n > 0)
        out += digits[--n];
}

void appendDate(std::string& out, qint64 daysSince2000, bool* bc)
{
    const Civil c = civilFromDays(daysSince2000 + daysFrom1970To2000);
    *bc = c.year <= 0;
    appendNumber(out, *bc ? 1 - c.year : c.year, 4);
    out += '-';
    appendNumber(out, c.month, 2);
    out += '-';
    appendNumber(out, c.day, 2);
}

std::string_view dateText(const char* p, std::string& out)
{
    const qint32 days = bigEndian<qint32>(p);
    if (days == std::numeric_limits<qint32>::max() || days == std::numeric_limits<qint32>::min())
        return days > 0 ? "infinity" : "-infinity";
    out.clear();
    bool bc = false;
    appendDate(out, days, &bc);
    if (bc)
        out += " BC";
    return out;
}

std::string_view timestampText(const char* p, std::string& out)
{
    const qint64 us = bigEndian<qint64>(p);
    if (us == std::numeric_limits<qint64>::max() || us == std::numeric_limits<qint64>::min())
        return us > 0 ? "infinity" : "-infinity";
    constexpr qint64 usPerDay = 86400000000LL;
    const qint64 days = us >= 0 ? us / usPerDay : -((-us + usPerDay - 1) / usPerDay);
    const qint64 inDay = us - days * usPerDay;
    out.clear();
    bool bc = false;
    appendDate(out, days, &bc);
    const qint64 seconds = inDay / 1000000;
    out += ' ';
    appendNumber(out, seconds / 3600, 2);
    out += ':';
    appendNumber(out, seconds / 60 % 60, 2);
    out += ':';
    appendNumber(out, seconds % 60, 2);
    if (qint64 fraction = inDay % 1000000) {
        int width = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        out += '.';
        appendNumber(out, fraction, width);
    }
    if (bc)
        out += " BC";
    return out;
}

// numeric: base-10000 digits, the first of weight `weight`, shown to `dscale` decimals.
std::string_view numericText(const char* p, std::string& out)
{
    const int count = bigEndian<qint16>(p);
    const int weight = bigEndian<qint16>(p + 2);
    const std::uint16_t sign = bigEndian<std::uint16_t>(p + 4);
    const int scale = bigEndian<qint16>(p + 6);
    switch (sign) {
    case 0xC000: return "NaN";
    case 0xD000: return "Infinity";
    case 0xF000: return "-Infinity";
    default: break;
    }
    auto digit = [&](int i) { return i >= 0 && i < count ? int(bigEndian<qint16>(p + 8 + 2 * i)) : 0; };
    out.clear();
    if (sign == 0x4000)
        out += '-';
    if (weight < 0)
        out += '0';
    for (int i = 0; i <= weight; ++i)
        appendNumber(out, digit(i), i == 0 ? 1 : 4);
    if (scale > 0) {
        out += '.';
        const std::size_t end = out.size() + std::size_t(scale);
        for (int i = weight + 1; out.size() < end; ++i)
            appendNumber(out, digit(i), 4);
        out.resize(end);
    }
    return out;
}

void setBinaryCell(ColumnStore& store, int row, int col, Cell cell, Wire wire, std::string_view bytes, std::string& scratch)
{
    const char* p = bytes.data();
    switch (wire) {
    case Wire::Int2: return store.setInteger(row, col, bigEndian<qint16>(p));
    case Wire::Int4: return store.setInteger(row, col, bigEndian<qint32>(p));
    case Wire::Int8: return store.setInteger(row, col, bigEndian<qint64>(p));
    case Wire::Bool: return store.setInteger(row, col, *p != 0 ? 1 : 0);
    case Wire::Float8: {
        const std::uint64_t bits = bigEndian<std::uint64_t>(p);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return store.setFloat(row, col, value);
    }
    case Wire::Numeric: return setCell(store, row, col, cell, numericText(p, scratch));
    case Wire::Date: return setCell(store, row, col, cell, dateText(p, scratch));
    case Wire::Timestamp: return setCell(store, row, col, cell, timestampText(p, scratch));
    case Wire::Float4:
    case Wire::Text: return setCell(store, row, col, cell, bytes);
    }
}

// ---------------------------------------------------------------- rows

// Where a row's fields go: each column of the store takes the row's field `from`.
struct Target {
    ColumnStore* store;
    std::vector<int> from;
    std::vector<Cell> cells;
};

// One row of COPY's output at a time, in its text form (fields between tabs,
// \N for a null) or its binary form (a length before each field, -1 for a null).
class RowReader {
public:
    RowReader(Target target, std::vector<Wire> wires, bool binary)
        : m_target(std::move(target)), m_wires(std::move(wires)), m_binary(binary) {}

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
        const Target& t = m_target;
        const int row = t.store->appendRow();
        for (std::size_t col = 0; col < t.from.size(); ++col) {
            const std::size_t from = std::size_t(t.from[col]);
            if (from >= m_fields.size() || m_fields[from].null)
                continue;
            if (m_binary)
                setBinaryCell(*t.store, row, int(col), t.cells[col], m_wires[from], m_fields[from].bytes, m_scratch);
            else
                setCell(*t.store, row, int(col), t.cells[col], unescaped(m_fields[from].bytes, m_scratch));
        }
    }

    Target m_target;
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
QByteArray inCopy(const QString& sql, bool binary)
{
    QString body = sql.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body = body.chopped(1).trimmed();
    return QByteArrayLiteral("COPY (") + body.toUtf8() + QByteArrayLiteral(") TO STDOUT")
         + (binary ? QByteArrayLiteral(" WITH (FORMAT binary)") : QByteArray());
}

using Message = std::unique_ptr<char, decltype(&PQfreemem)>;
struct Batch {
    std::vector<Message> messages;
    std::vector<int> sizes;
};

// Rows handed from the connection's thread to a second reader, in batches;
// a full queue holds the first back, so the rows in flight stay bounded.
class Handover {
public:
    void push(Batch batch)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < maxBatches || m_abandoned; });
        if (m_abandoned)
            return;
        m_queue.push_back(std::move(batch));
        m_ready.notify_one();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_one();
    }
    // False once closed and empty.
    bool pop(Batch& batch)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_queue.empty() || m_closed; });
        if (m_queue.empty())
            return false;
        batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_room.notify_one();
        return true;
    }
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_queue.clear();
        m_room.notify_one();
    }

private:
    static constexpr std::size_t maxBatches = 64;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<Batch> m_queue;
    bool m_closed = false;
    bool m_abandoned = false;
};

// The follower's store fills on a thread of its own from the same messages:
// one thread filling both stores would hold the server back.
class FollowerThread {
public:
    explicit FollowerThread(RowReader& rows)
        : m_thread([this, &rows] {
              try {
                  Batch batch;
                  while (m_handover.pop(batch))
                      for (std::size_t i = 0; i < batch.messages.size(); ++i)
                          rows.read(std::string_view(batch.messages[i].get(), std::size_t(batch.sizes[i])));
              } catch (...) {
                  m_error = std::current_exception();
                  m_handover.abandon();
              }
          })
    {
    }
    ~FollowerThread() { finish(); }

    void hand(Batch batch) { m_handover.push(std::move(batch)); }
    // Waits for the follower's last row; rethrows what stopped it.
    void finish()
    {
        if (!m_thread.joinable())
            return;
        m_handover.close();
        m_thread.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    Handover m_handover;
    std::exception_ptr m_error;
    std::thread m_thread;
};

void copyRows(PGconn* conn, const QString& sql, RowReader& rows, RowReader* followerRows)
{
    expect(conn, PQexec(conn, inCopy(sql, rows.binary()).constData()), PGRES_COPY_OUT);
    std::optional<FollowerThread> follower;
    if (followerRows)
        follower.emplace(*followerRows);
    constexpr std::size_t batchSize = 1024;
    Batch batch;
    char* line = nullptr;
    int bytes = 0;
    while ((bytes = PQgetCopyData(conn, &line, 0)) > 0) {
        Message owned(line, &PQfreemem);
        rows.read(std::string_view(line, std::size_t(bytes)));
        if (!follower)
            continue;
        batch.messages.push_back(std::move(owned));
        batch.sizes.push_back(bytes);
        if (batch.messages.size() == batchSize)
            follower->hand(std::exchange(batch, Batch()));
    }
    if (follower) {
        follower->hand(std::move(batch));
        follower->finish();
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
    Target all{&store, {}, leader->cells};
    for (int c = 0; c < int(leader->cells.size()); ++c)
        all.from.push_back(c);
    std::optional<Target> followed;
    if (follower) {
        const std::optional<Description> own = describe(conn, follower->sql);
        followed = own ? followerTarget(*leader, *own, *follower) : std::nullopt;
        if (!followed)
            return std::nullopt;
        follower->store->reset(typesOf(*own));
        follower->described = own->columns;
    }
    store.reset(typesOf(*leader));
    // The binary form costs the server less to write; a real's goes as text.
    const bool binary = std::find(leader->wires.begin(), leader->wires.end(), Wire::Float4) == leader->wires.end();
    RowReader rows(all, leader->wires, binary);
    std::optional<RowReader> followerRows;
    if (followed)
        followerRows.emplace(*followed, leader->wires, binary);
    copyRows(conn, sql, rows, followerRows ? &*followerRows : nullptr);
    store.finishLoading();
    if (follower)
        follower->store->finishLoading();
    return leader->columns;
}
