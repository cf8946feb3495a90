#pragma once
// Compact client-side row storage: one typed array per column, so a million
// archived lines cost tens of bytes each instead of a QVariant per cell.
// Numbers take 4 bytes while every value of the column fits them exactly and
// 8 once one does not; text is a 4-byte code into the column's own pool, a
// text repeated by many rows (a firm, a part, a date) being stored once.
// Rows are kept in chunks, so a growing column is never copied whole.
// A copy of a store shares its columns with the original until either writes
// to one: two datasets showing the same rows hold them once.
#include "FieldDef.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A growing array of fixed-size chunks: appending never moves what is there.
template <typename T>
class ChunkedArray {
public:
    static constexpr int ChunkBits = 16;
    static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;

    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> ChunkBits][i & (ChunkSize - 1)]; }
    void push_back(T value)
    {
        // The first chunk grows as a vector does, so a small result stays small.
        if (m_chunks.empty() || m_chunks.back().size() == ChunkSize) {
            m_chunks.emplace_back();
            if (m_chunks.size() > 1)
                m_chunks.back().reserve(ChunkSize);
        }
        m_chunks.back().push_back(value);
        ++m_size;
    }
    void clear()
    {
        m_chunks.clear();
        m_size = 0;
    }
    std::size_t bytes() const
    {
        std::size_t b = m_chunks.capacity() * sizeof(std::vector<T>);
        for (const auto& c : m_chunks)
            b += c.capacity() * sizeof(T);
        return b;
    }

private:
    std::vector<std::vector<T>> m_chunks;
    std::size_t m_size = 0;
};

class ColumnStore {
public:
    ColumnStore();
    ~ColumnStore();
    ColumnStore(const ColumnStore& other);
    ColumnStore& operator=(const ColumnStore& other);
    ColumnStore(ColumnStore&&) noexcept;
    ColumnStore& operator=(ColumnStore&&) noexcept;

    void reset(const std::vector<FieldType>& types);
    void clear();
    void reserve(std::size_t rows);

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    FieldType type(int col) const;

    // Adds a row of nulls and returns its index.
    int appendRow();
    void set(int row, int col, const QVariant& value);
    // Typed writers for loading: no QVariant on the way.
    void setInteger(int row, int col, qint64 value);
    void setFloat(int row, int col, double value);
    void setText(int row, int col, QStringView value);
    void setUtf8(int row, int col, const char* text, int bytes);
    QVariant get(int row, int col) const;
    bool isNull(int row, int col) const;
    // Integer view of a numeric cell, for key lookups; false when null or text.
    bool integerKey(int row, int col, qint64* key) const;
    // Loading is over: drops what was kept only to find repeated texts fast.
    void finishLoading();
    // Whether every text of the column is a moment in the stores' form (or null).
    bool holdsOnlyMoments(int col) const;

    // A store over another's rows, a column at a time; `from` must hold as
    // many rows as this store, or this one no column yet.
    // Adds from's column `col`, shared: no row is copied.
    void addSharedColumn(const ColumnStore& from, int col);
    // Adds a text column holding each row's day of from's column `col` as
    // "dd.mm.yyyy" (null where it is null); that column must hold only moments.
    void addDayColumn(const ColumnStore& from, int col);

    // Asks the memory for a cell soon to be read: a walk over rows in another
    // order than they are held waits on memory at every row otherwise.
    void prefetch(int row, int col) const;

    // Typed reads for a sort over many rows; the cell must not be null.
    qint64 integerAt(int row, int col) const;
    double floatAt(int row, int col) const;
    // Whether every value of a Float column so far is a whole number of 4
    // bytes (no -0, no NaN), which then orders as an integer.
    bool floatsAreWhole(int col) const;
    // A text cell's code, and the text of a code (UTF-8); equal codes mean
    // equal texts, while equal texts may have different codes.
    std::uint32_t textCode(int row, int col) const;
    std::uint32_t textCodeLimit(int col) const; // every code is below it
    QByteArray textOfCode(int col, std::uint32_t code) const;
    // Whether the column's codes order as their texts' bytes do (moments,
    // every one in the stores' form), so that a code sorts as its text.
    bool textCodesInByteOrder(int col) const;

    std::size_t bytesUsed() const;
    std::size_t columnBytes(int col) const;
    // Whether the column is held once for this store and another.
    bool sharesColumn(int col) const;
    // Bytes of these stores together, a column they share counted once.
    static std::size_t bytesTogether(const std::vector<const ColumnStore*>& stores);

private:
    struct Column;
    // The column to write to: a copy of its own first, while it is shared.
    Column& writable(int col);
    void takeRowsOf(const ColumnStore& from);

    std::vector<std::shared_ptr<Column>> m_columns;
    int m_rows = 0;
};
