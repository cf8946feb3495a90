/*
 * Runs SQL text straight through SQLite's C API on one connection. Each call prepares a Statement
 * of its own, which binds the values and is finalized on leaving the call, also when an exception
 * is thrown, so none is left open when the destructor closes the connection. SQLite's errors
 * surface as std::runtime_error.
 */
#include "RawSqlite.h"

#include <sqlite3.h>
#include <stdexcept>

namespace {
class Statement {
public:
    Statement(sqlite3* db, const QString& sql, const QVariantList& values)
    {
        const QByteArray text = sql.toUtf8();
        // On failure SQLite leaves m_stmt null, so nothing needs finalizing although the
        // destructor will not run.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        // SQLite numbers parameters from 1, so values[0] goes to ?1.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong: sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong()); break;
            case QMetaType::Double: sqlite3_bind_double(m_stmt, i + 1, v.toDouble()); break;
            default: {
                const QByteArray utf8 = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which die at the end of this
                // block.
                sqlite3_bind_text(m_stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
            }
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};
}

RawSqlite::RawSqlite(const QString& file)
{
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.toStdString());
    // Waits up to 5 s for another connection's lock before reporting busy.
    sqlite3_busy_timeout(m_db, 5000);
}

RawSqlite::~RawSqlite()
{
    sqlite3_close(m_db);
}

long long RawSqlite::step(const QString& sql, const QVariantList& values)
{
    Statement stmt(m_db, sql, values);
    sqlite3_stmt* s = stmt.get();
    const int columns = sqlite3_column_count(s);
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: m_checksum += std::uint64_t(sqlite3_column_int64(s, c)); break;
            case SQLITE_FLOAT: m_checksum += std::uint64_t(sqlite3_column_double(s, c)); break;
            case SQLITE_NULL: break;
            default:
                // Text adds its byte length and first byte: "Abc" adds 3 + 65 = 68.
                m_checksum += std::uint64_t(sqlite3_column_bytes(s, c)) + std::uint8_t(*sqlite3_column_text(s, c));
            }
        }
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    return rows;
}

int RawSqlite::exec(const QString& sql, const QVariantList& values)
{
    Statement stmt(m_db, sql, values);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    // SQLite keeps the count of the last insert, update or delete, so another kind of statement
    // leaves the earlier figure here.
    return sqlite3_changes(m_db);
}

qint64 RawSqlite::integer(const QString& sql)
{
    Statement stmt(m_db, sql, {});
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    // An empty result gives 0, the same as a stored 0 or NULL.
    return rc == SQLITE_ROW ? sqlite3_column_int64(stmt.get(), 0) : 0;
}
