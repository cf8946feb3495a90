/*
 * Builds and searches a map from integer keys to row numbers, held in flat arrays. A build scans
 * the store for the lowest and highest key, then fills the arrays by counting or by sorting, and
 * both ways leave the same layout. A lookup searches those arrays first and then the rows added
 * since the build.
 */
#include "KeyIndex.h"

#include "ColumnStore.h"

#include <algorithm>

namespace {
// Keys closer together than this (client numbers) are counted in an array
// over their range; scattered ones are sorted instead.
bool denseRange(qint64 min, qint64 max, std::size_t count)
{
    // With 1000 keyed rows the span must stay below 3024, so the counting array remains in
    // proportion to the rows it serves.
    return max - min < qint64(2 * count + 1024);
}
}

void KeyIndex::clear()
{
    m_keys.clear();
    m_starts.clear();
    m_rows.clear();
    m_added.clear();
}

void KeyIndex::build(const ColumnStore& store, int field)
{
    clear();
    const int rows = store.rowCount();
    qint64 min = 0, max = 0, key = 0;
    std::size_t keyed = 0;
    // Rows for which integerKey yields no key are left out of the index, so keyed may be smaller
    // than the row count.
    for (int r = 0; r < rows; ++r)
        if (store.integerKey(r, field, &key)) {
            min = keyed == 0 ? key : std::min(min, key);
            max = keyed == 0 ? key : std::max(max, key);
            ++keyed;
        }
    if (keyed == 0)
        return;
    m_rows.resize(keyed);
    // Keys 5, 7, 5 in rows 0 to 2 give counts 0, 2, 0, 1 and running sums 0, 2, 2, 3. The keys
    // become 5, 7, the starts 0, 2, 3 and the rows 0, 2, 1.
    if (denseRange(min, max, keyed)) {
        // Counts per key, their running sums, then every row in its place.
        std::vector<std::uint32_t> at(std::size_t(max - min) + 2, 0);
        for (int r = 0; r < rows; ++r)
            if (store.integerKey(r, field, &key))
                ++at[std::size_t(key - min) + 1];
        // Keys are collected before the summing, while a zero still means that the key does not
        // occur.
        for (std::size_t k = 0; k + 1 < at.size(); ++k)
            if (at[k + 1] > 0)
                m_keys.push_back(min + qint64(k));
        for (std::size_t k = 1; k < at.size(); ++k)
            at[k] += at[k - 1];
        for (qint64 k : m_keys)
            m_starts.push_back(at[std::size_t(k - min)]);
        m_starts.push_back(std::uint32_t(keyed));
        // Each placement moves its key's entry in `at` forward, which is why the starts were
        // copied out first.
        for (int r = 0; r < rows; ++r)
            if (store.integerKey(r, field, &key))
                m_rows[at[std::size_t(key - min)]++] = r;
        return;
    }
    std::vector<std::pair<qint64, int>> pairs;
    pairs.reserve(keyed);
    for (int r = 0; r < rows; ++r)
        if (store.integerKey(r, field, &key))
            pairs.emplace_back(key, r);
    // Pairs sort by key and then by row, which keeps each key's rows in row order.
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i == 0 || pairs[i].first != pairs[i - 1].first) {
            m_keys.push_back(pairs[i].first);
            m_starts.push_back(std::uint32_t(i));
        }
        m_rows[i] = pairs[i].second;
    }
    // The closing entry gives the last key an end, as rowsOf reads m_starts[k + 1].
    m_starts.push_back(std::uint32_t(keyed));
}

void KeyIndex::rowsOf(qint64 key, std::vector<int>& out) const
{
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    if (it != m_keys.end() && *it == key) {
        const std::size_t k = std::size_t(it - m_keys.begin());
        out.insert(out.end(), m_rows.begin() + m_starts[k], m_rows.begin() + m_starts[k + 1]);
    }
    const auto added = m_added.constFind(key);
    if (added != m_added.constEnd())
        out.insert(out.end(), added->begin(), added->end());
}

// Added rows come after the built ones in a lookup, in the order of the calls, and last until the
// next clear or build.
void KeyIndex::add(qint64 key, int row)
{
    m_added[key].push_back(row);
}

std::size_t KeyIndex::bytes() const
{
    return m_keys.capacity() * sizeof(qint64) + m_starts.capacity() * sizeof(std::uint32_t) + m_rows.capacity() * sizeof(int);
}
