#pragma once
// The rows of a snapshot by the integer key of one field, so a master move
// finds its detail rows without a query or a scan. Built in one pass into
// flat arrays (keys sorted, each key's rows in row order); rows inserted
// later are kept beside them. Deleted rows are the dataset's to skip.
#include <QHash>
#include <cstdint>
#include <vector>

class ColumnStore;

class KeyIndex {
public:
    void build(const ColumnStore& store, int field);
    void clear();
    // Appends the rows of `key` to `out`, in row order.
    void rowsOf(qint64 key, std::vector<int>& out) const;
    // A row inserted after the build.
    void add(qint64 key, int row);
    std::size_t bytes() const;

private:
    std::vector<qint64> m_keys;
    std::vector<std::uint32_t> m_starts; // rows of m_keys[k]: m_rows[m_starts[k] .. m_starts[k + 1])
    std::vector<int> m_rows;
    QHash<qint64, std::vector<int>> m_added;
};
