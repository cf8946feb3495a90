/*
 * Fills a ColumnStore with a statement's rows through one of three readers and returns the
 * columns' names and types. load() picks the reader from the mode asked for and the connection's
 * driver: SQLite's own API, libpq, or QSqlQuery, which in Automatic mode also takes what libpq
 * declines. The SQLite and QSqlQuery readers settle the column types first, reset the store with
 * them, append row by row and end with finishLoading(). loadShared() reads one statement,
 * describes a second without running it and, where follow() finds that the columns fit, builds the
 * second store on the first one's columns.
 */
#include "SnapshotLoader.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "PostgresReader.h"
#include "SqlText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>
#include <sqlite3.h>

namespace {
// The source stays empty because the loader knows no dataset; SnapshotPreload::install() adds the
// dataset's object name when it reports the failure.
[[noreturn]] void fail(const QString& message)
{
    throw DatabaseError(QString(), message);
}

// Dates and date-times fall to Text on purpose: storedForm() turns their values into text before
// they reach the store. A Bool counts as Integer, as a "boolean" column does in sqliteType().
FieldType fromMetaType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    default:
        return FieldType::Text;
    }
}

// ---------------------------------------------------------------- any backend

// Moments read as the embedded store keeps them, so both backends show and
// compare the same text.
QVariant storedForm(const QVariant& value)
{
    // Nulls leave first, so that no date format can turn one into an empty text. The format below
    // has no milliseconds: 14:07:09.250 is kept as "14:07:09".
    if (value.isNull())
        return value;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value;
}

// A server reports an unquoted name folded to lower case, the embedded store
// as the statement spells it: the statement's own spelling names the field
// alike on every backend.
QString spelledAsWritten(const QString& sql, const QString& name)
{
    // A name such as "count(*)" or one with a space is returned as it is. Past this test the name
    // has no character with a meaning in a regular expression, so it can go into the pattern below
    // unescaped.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        return name;
    // The first whole-word match gives the spelling: for "select OrderNo from orders" the server's
    // "orderno" becomes "OrderNo". The word boundaries keep "id" from matching inside "Paid" or
    // "order_id". A name the statement does not spell out, as under "select *", keeps the server's
    // form.
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(name), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch written = word.match(sql);
    return written.hasMatch() ? written.captured() : name;
}

// The database's own words; Qt's text adds its driver's ("Unable to execute
// statement"), which the native reader never says.
std::vector<SnapshotLoader::Column> loadWithQuery(const QSqlDatabase& db, const SqlDialect& dialect, const QString& sql,
                                                  const QVariantMap& params, ColumnStore& store)
{
    QSqlQuery q(db);
    // Has to be set before exec(); it lets the driver drop rows already passed instead of caching
    // the whole result.
    q.setForwardOnly(true);
    SqlText::prepare(q, sql, params, dialect);
    if (!q.exec())
        fail(SqlText::errorText(q.lastError()));
    // The record describes the result even when it has no rows, so an empty result still gives a
    // store with typed columns.
    const QSqlRecord rec = q.record();
    std::vector<SnapshotLoader::Column> columns;
    std::vector<FieldType> types;
    for (int i = 0; i < rec.count(); ++i) {
        columns.push_back({spelledAsWritten(sql, rec.fieldName(i)), fromMetaType(rec.field(i).metaType())});
        types.push_back(columns.back().type);
    }
    store.reset(types);
    while (q.next()) {
        const int row = store.appendRow();
        for (int c = 0; c < rec.count(); ++c)
            store.set(row, c, storedForm(q.value(c)));
    }
    // next() returns false both at the end of the rows and on an error between them; without this
    // test a broken read would pass for a short result.
    if (q.lastError().isValid())
        fail(SqlText::errorText(q.lastError()));
    store.finishLoading();
    return columns;
}

// ---------------------------------------------------------------- SQLite

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // Gives null for any driver whose handle is not SQLite's, which the callers take as "another
    // backend". The variant holds the pointer itself, so data() points to a pointer and is read
    // through once more.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.data());
    return nullptr;
}

// The same typing as Qt's SQLite driver: the declared type, else the first row's value.
FieldType sqliteType(sqlite3_stmt* stmt, int col, bool hasRow)
{
    // An expression has no declared type: SQLite returns null, which becomes an empty array here.
    // The integer names must match whole, while "numeric" matches as a prefix, so "numeric(10,2)"
    // is Float and "varchar(20)" ends as Text.
    const QByteArray decl = QByteArray(sqlite3_column_decltype(stmt, col)).toLower();
    if (decl == "integer" || decl == "int" || decl == "boolean" || decl == "bool")
        return FieldType::Integer;
    if (decl == "double" || decl == "float" || decl == "real" || decl.startsWith("numeric"))
        return FieldType::Float;
    // A value's type can be asked only while a row is ready, hence hasRow. A "count(*)" column is
    // Integer when a row was stepped to, and Text when the statement was merely prepared.
    if (decl.isEmpty() && hasRow) {
        switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER: return FieldType::Integer;
        case SQLITE_FLOAT: return FieldType::Float;
        default: break;
        }
    }
    return FieldType::Text;
}

// Owns one prepared statement from construction to finalize. Copying is deleted because two owners
// would finalize the same handle twice. Parameters are bound before the first step(), as SQLite
// refuses a bind on a statement that is under way.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // When this fails SQLite leaves m_stmt null, so nothing leaks although the destructor does
        // not run for an object whose constructor throws.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const QString& name, const QVariant& value)
    {
        // The name comes without its colon, which SQLite counts as part of the parameter's name.
        // Indexes start at 1, and 0 means the statement has no such parameter, which is ignored. A
        // name used several times has one index, so one bind serves all its uses.
        const int index = sqlite3_bind_parameter_index(m_stmt, (QLatin1Char(':') + name).toUtf8().constData());
        if (index == 0)
            return;
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            default: {
                // The length is in bytes, two for each UTF-16 unit: "abc" gives 6.
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because this string is
                // gone before step() runs.
                const QString text = value.toString();
                rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    // True while a row is ready; throws on an error.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }

    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void readCell(sqlite3_stmt* stmt, int col, FieldType type, int row, ColumnStore& store)
{
    // The type is asked before any value is fetched, since a fetch may convert the cell and leave
    // its type undefined. From here on the column's type picks the accessor, not the cell's own:
    // an integer 3 in a Float column is stored as 3.0.
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL)
        return; // a new row starts as nulls
    switch (type) {
    case FieldType::Integer: store.setInteger(row, col, sqlite3_column_int64(stmt, col)); break;
    case FieldType::Float: store.setFloat(row, col, sqlite3_column_double(stmt, col)); break;
    case FieldType::Text: {
        // The text is fetched before its length: this call may convert the cell to UTF-8, and
        // sqlite3_column_bytes() then counts the bytes of that form. The pointer holds until the
        // next step or conversion of the cell.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        store.setUtf8(row, col, text, sqlite3_column_bytes(stmt, col));
        break;
    }
    }
}

std::vector<SnapshotLoader::Column> loadWithSqlite(sqlite3* db, const SqlDialect& dialect, const QString& sql,
                                                   const QVariantMap& params, ColumnStore& store)
{
    Statement stmt(db, sql);
    for (const QString& name : SqlText::placeholders(sql))
        stmt.bind(name, SqlText::paramValue(params, name, dialect));
    // The first step comes before the columns are typed, because a column without a declared type
    // takes its type from the first row.
    const bool hasRow = stmt.step();
    const int count = sqlite3_column_count(stmt.get());
    std::vector<SnapshotLoader::Column> columns;
    std::vector<FieldType> types;
    for (int c = 0; c < count; ++c) {
        const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(stmt.get(), c));
        columns.push_back({QString::fromUtf16(name), sqliteType(stmt.get(), c, hasRow)});
        types.push_back(columns.back().type);
    }
    store.reset(types);
    // The first row is already stepped to, so the loop reads before it steps again; stepping first
    // would lose that row. With no rows the body is skipped and the store keeps its typed columns.
    for (bool more = hasRow; more; more = stmt.step()) {
        const int row = store.appendRow();
        for (int c = 0; c < count; ++c)
            readCell(stmt.get(), c, types[c], row, store);
    }
    store.finishLoading();
    return columns;
}

// ---------------------------------------------------------------- PostgreSQL

void spellAsWritten(const QString& sql, std::vector<SnapshotLoader::Column>& columns)
{
    for (SnapshotLoader::Column& c : columns)
        c.name = spelledAsWritten(sql, c.name);
}

// An empty result means that this reader does not take the statement, and load() then decides
// between the generic reader and an error. Placeholders rule it out because COPY accepts no bound
// parameters. A DatabaseError is not caught here and goes to the caller.
std::optional<std::vector<SnapshotLoader::Column>> loadWithLibpq(const QSqlDatabase& db, const QString& sql, ColumnStore& store)
{
    pg_conn* handle = PostgresReader::idleHandle(db);
    if (!handle || !SqlText::placeholders(sql).isEmpty())
        return std::nullopt;
    std::optional<std::vector<SnapshotLoader::Column>> columns = PostgresReader::load(handle, sql, store);
    if (columns)
        spellAsWritten(sql, *columns);
    return columns;
}

// ---------------------------------------------------------------- a statement's columns, unread

std::optional<std::vector<SnapshotLoader::Column>> describeOnSqlite(sqlite3* db, const QString& sql)
{
    // Preparing is enough to know the columns, so no row is read. With hasRow false an undeclared
    // column is described as Text; if the leader typed its column as Integer from a value,
    // follow() finds no fit and the follower is read on its own.
    const Statement stmt(db, sql);
    std::vector<SnapshotLoader::Column> columns;
    for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
        const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(stmt.get(), c));
        columns.push_back({QString::fromUtf16(name), sqliteType(stmt.get(), c, false)});
    }
    return columns;
}

// Declines on the same two conditions as loadWithLibpq(), before asking the server anything.
std::optional<std::vector<SnapshotLoader::Column>> describeOnServer(const QSqlDatabase& db, const QString& sql)
{
    pg_conn* handle = PostgresReader::idleHandle(db);
    if (!handle || !SqlText::placeholders(sql).isEmpty())
        return std::nullopt;
    std::optional<std::vector<SnapshotLoader::Column>> columns = PostgresReader::describe(handle, sql);
    if (columns)
        spellAsWritten(sql, *columns);
    return columns;
}

// Columns, named and typed as a read would give them where the type does
// not depend on the values; nothing where the statement cannot be described
// (it is then read, and fails there if it must).
std::optional<std::vector<SnapshotLoader::Column>> describe(const QSqlDatabase& db, const QString& sql)
{
    try {
        if (sqlite3* handle = sqliteHandle(db))
            return describeOnSqlite(handle, sql);
        return describeOnServer(db, sql);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

// The follower's store over the leader's rows, where its own statement's
// columns are, one by one, the leader's columns taken (of the same type) or
// a day of a leader's column of moments.
bool follow(const SnapshotLoader::Snapshot& leader, const std::vector<SnapshotLoader::Column>& described,
            const std::vector<SnapshotLoader::FollowColumn>& taken, SnapshotLoader::Snapshot& follower)
{
    // All checks come before the follower is touched, so a false return leaves it as it was. The
    // lists are compared by position, hence the equal counts.
    if (described.size() != taken.size())
        return false;
    for (std::size_t c = 0; c < taken.size(); ++c) {
        const int from = taken[c].from;
        if (from < 0 || std::size_t(from) >= leader.columns.size())
            return false;
        // With leader columns Integer and Text, taking column 0 as it is and column 1 with dayText
        // needs a description of Integer, Text, and column 1 must hold nothing but moments.
        const bool fits = taken[c].dayText ? described[c].type == FieldType::Text && leader.store.holdsOnlyMoments(from)
                                           : described[c].type == leader.columns[std::size_t(from)].type;
        if (!fits)
            return false;
    }
    // The columns are added to a fresh store in the order of `taken`, so store column c is the one
    // described[c] names. One leader column may be taken twice, say as a moment and as its day.
    follower.store = ColumnStore();
    for (const SnapshotLoader::FollowColumn& column : taken) {
        if (column.dayText)
            follower.store.addDayColumn(leader.store, column.from);
        else
            follower.store.addSharedColumn(leader.store, column.from);
    }
    // The names are those of the follower's own statement, which may differ from the leader's.
    follower.columns = described;
    return true;
}
}

std::vector<SnapshotLoader::Column> SnapshotLoader::load(const Connection& connection, const QString& sql,
                                                         const QVariantMap& params, ColumnStore& store, Reader reader)
{
    return load(connection.database(), connection.dialect(), sql, params, store, reader);
}

// A statement with a placeholder on a PostgreSQL connection goes to loadWithQuery() under
// Automatic and fails under Native. On SQLite both modes end in loadWithSqlite(), whose errors are
// thrown and not retried with the generic reader.
std::vector<SnapshotLoader::Column> SnapshotLoader::load(const QSqlDatabase& db, const SqlDialect& dialect, const QString& sql,
                                                         const QVariantMap& params, ColumnStore& store, Reader reader)
{
    if (reader == Reader::Generic)
        return loadWithQuery(db, dialect, sql, params, store);
    if (sqlite3* handle = sqliteHandle(db))
        return loadWithSqlite(handle, dialect, sql, params, store);
    if (auto columns = loadWithLibpq(db, sql, store))
        return *columns;
    if (reader == Reader::Native)
        fail(QStringLiteral("The native reader needs an open SQLite connection, or a server connection and a statement "
                            "without parameters whose columns it converts"));
    return loadWithQuery(db, dialect, sql, params, store);
}

bool SnapshotLoader::loadShared(const QSqlDatabase& db, const SqlDialect& dialect, const QString& sql, Snapshot& rows,
                                const QString& followerSql, const std::vector<FollowColumn>& columns, Snapshot& followerRows)
{
    // The leader is read in full first, and an error here is thrown. A false return below concerns
    // the follower alone: `rows` is complete either way.
    rows.columns = load(db, dialect, sql, {}, rows.store);
    const std::optional<std::vector<Column>> described = describe(db, followerSql);
    return described && follow(rows, *described, columns, followerRows);
}
