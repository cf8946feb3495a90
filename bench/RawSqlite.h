#pragma once
// The baselines of the benchmark: statements run through SQLite's own C API
// on a connection of their own, each value of each row fetched in its stored
// type and nothing kept. No layer can read rows faster than this.
#include <QString>
#include <QVariantList>

struct sqlite3;

class RawSqlite {
public:
    explicit RawSqlite(const QString& file);
    ~RawSqlite();
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Steps every row of sql with the values bound to ?1, ?2 ... and returns
    // the number of rows; throws std::runtime_error.
    long long step(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, as an integer.
    qint64 integer(const QString& sql);
    // Runs a statement that returns no rows; returns the rows it changed.
    int exec(const QString& sql, const QVariantList& values = {});

    // A checksum of every value stepped, so the compiler cannot drop the reads.
    unsigned long long checksum() const { return m_checksum; }

private:
    sqlite3* m_db = nullptr;
    unsigned long long m_checksum = 0;
};
