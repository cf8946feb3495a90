#include "RowOrder.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "SqlText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <optional>

namespace {
constexpr std::uint64_t SignBit = std::uint64_t(1) << 63;

// A row with a value, its sort key and its tie (the row's key).
struct Item {
    std::uint64_t key;
    std::uint32_t tie;
    std::int32_t row;
};

constexpr int DigitBits = 11;
constexpr std::size_t Buckets = std::size_t(1) << DigitBits;

// Sorts by tie, then stably by key, a digit at a time from the lowest: a
// million rows in a few passes over memory, where comparing them costs a
// hundred million branches. Only the digits that differ between items cost
// a pass; items already in tie order need none for the tie.
void radixSort(std::vector<Item>& items, bool inTieOrder)
{
    if (items.empty())
        return;
    std::uint64_t keyDiffers = 0;
    std::uint32_t tieDiffers = 0;
    for (const Item& item : items) {
        keyDiffers |= item.key ^ items.front().key;
        tieDiffers |= item.tie ^ items.front().tie;
    }
    // A digit is (use the tie, shift).
    std::vector<std::pair<bool, int>> digits;
    for (int shift = 0; shift < 32 && !inTieOrder; shift += DigitBits)
        if ((tieDiffers >> shift) & (Buckets - 1))
            digits.emplace_back(true, shift);
    for (int shift = 0; shift < 64; shift += DigitBits)
        if ((keyDiffers >> shift) & (Buckets - 1))
            digits.emplace_back(false, shift);
    std::vector<std::size_t> counts(Buckets * digits.size(), 0);
    const auto digitOf = [](const Item& item, std::pair<bool, int> digit) {
        return std::size_t((digit.first ? item.tie : item.key) >> digit.second) & (Buckets - 1);
    };
    for (const Item& item : items)
        for (std::size_t d = 0; d < digits.size(); ++d)
            ++counts[d * Buckets + digitOf(item, digits[d])];
    std::vector<Item> other(items.size());
    for (std::size_t d = 0; d < digits.size(); ++d) {
        std::size_t* count = &counts[d * Buckets];
        std::size_t at = 0;
        for (std::size_t b = 0; b < Buckets; ++b)
            at += std::exchange(count[b], at);
        for (const Item& item : items)
            other[count[digitOf(item, digits[d])]++] = item;
        items.swap(other);
    }
}

std::uint64_t integerKey(qint64 v)
{
    return std::uint64_t(v) ^ SignBit;
}

// Unsigned order of a double's bits equals its numeric order. The engines
// hold -0 equal to 0, and a server every NaN equal and above all numbers.
std::uint64_t floatKey(double d)
{
    if (d == 0)
        d = 0;
    if (std::isnan(d))
        d = std::numeric_limits<double>::quiet_NaN();
    const auto bits = std::bit_cast<std::uint64_t>(d);
    return (bits & SignBit) ? ~bits : bits | SignBit;
}

// The texts' order as the server's ORDER BY gives it: `texts` are distinct
// and in byte order; returns the rank of each.
std::vector<std::uint32_t> serverRanks(const Connection& connection, const std::vector<QByteArray>& texts)
{
    QJsonArray array;
    for (const QByteArray& t : texts)
        array.append(QString::fromUtf8(t));
    QSqlQuery q(connection.database());
    const QVariantMap params{{QStringLiteral("texts"), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))}};
    SqlText::prepare(q, connection.dialect().textOrder(), params, connection.dialect());
    if (!q.exec())
        throw DatabaseError(connection.name(), SqlText::errorText(q.lastError()));
    std::vector<std::uint32_t> ranks(texts.size());
    std::uint32_t rank = 0;
    while (q.next())
        ranks[std::size_t(q.value(0).toLongLong() - 1)] = rank++;
    if (rank != texts.size())
        throw DatabaseError(connection.name(), QStringLiteral("The server did not order every text it was given"));
    return ranks;
}

// A rank for each text code the rows use, equal for equal texts: by a table
// over the codes where they are few, else by a search of the codes used.
class TextRanks {
public:
    TextRanks(const std::vector<int>& rows, const ColumnStore& store, int col, bool bytewise, const Connection& connection)
    {
        const std::uint32_t limit = store.textCodeLimit(col);
        m_dense = limit <= 4 * rows.size() + 1024;
        std::vector<std::uint32_t> codes;
        if (m_dense) {
            std::vector<char> used(limit, 0);
            for (int r : rows)
                if (!store.isNull(r, col))
                    used[store.textCode(r, col)] = 1;
            for (std::uint32_t c = 0; c < limit; ++c)
                if (used[c])
                    codes.push_back(c);
        } else {
            for (int r : rows)
                if (!store.isNull(r, col))
                    codes.push_back(store.textCode(r, col));
            std::sort(codes.begin(), codes.end());
            codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        }
        std::vector<QByteArray> texts;
        texts.reserve(codes.size());
        for (std::uint32_t c : codes)
            texts.push_back(store.textOfCode(col, c));
        std::vector<std::uint32_t> byText(codes.size());
        std::iota(byText.begin(), byText.end(), 0);
        std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
        std::vector<std::uint32_t> rankOfIndex(codes.size());
        std::vector<QByteArray> distinct;
        for (std::uint32_t i : byText) {
            if (distinct.empty() || distinct.back() != texts[i])
                distinct.push_back(texts[i]);
            rankOfIndex[i] = std::uint32_t(distinct.size() - 1);
        }
        if (!bytewise && !connection.dialect().textOrder().isEmpty() && distinct.size() > 1) {
            const std::vector<std::uint32_t> server = serverRanks(connection, distinct);
            for (std::uint32_t& rank : rankOfIndex)
                rank = server[rank];
        }
        if (m_dense) {
            m_byCode.assign(limit, 0);
            for (std::size_t i = 0; i < codes.size(); ++i)
                m_byCode[codes[i]] = rankOfIndex[i];
        } else {
            m_codes = std::move(codes);
            m_byCode = std::move(rankOfIndex);
        }
    }

    std::uint32_t of(std::uint32_t code) const
    {
        if (m_dense)
            return m_byCode[code];
        return m_byCode[std::size_t(std::lower_bound(m_codes.begin(), m_codes.end(), code) - m_codes.begin())];
    }

private:
    bool m_dense = true;
    std::vector<std::uint32_t> m_codes;  // the codes used, ascending (when not dense)
    std::vector<std::uint32_t> m_byCode; // rank by code, or by position in m_codes
};
}

void RowOrder::sort(std::vector<int>& rows, const ColumnStore& store, const Term& term, int keyColumn, const Connection& connection)
{
    const int col = term.column;
    const FieldType type = store.type(col);
    // Codes that order as their texts' bytes are their own ranks where bytes decide.
    const bool bytewise = term.moments || connection.dialect().textOrder().isEmpty();
    const bool codesAreRanks = type == FieldType::Text && bytewise && store.textCodesInByteOrder(col);
    std::optional<TextRanks> ranks;
    if (type == FieldType::Text && !codesAreRanks)
        ranks.emplace(rows, store, col, bytewise, connection);
    // Whole prices take fewer digits as integers, in the same order.
    const bool wholeFloats = store.floatsAreWhole(col);
    // The rows are taken in the order they are held, which reads each
    // column straight through; the order they come in decides nothing.
    std::vector<char> taken(std::size_t(store.rowCount()), 0);
    for (int r : rows)
        taken[std::size_t(r)] = 1;
    // Nulls come before or after every value, in key order.
    std::vector<Item> items, nulls;
    items.reserve(rows.size());
    bool tiesFit = true;
    bool inTieOrder = true;
    std::uint32_t lastTie = 0;
    for (int r = 0; r < store.rowCount(); ++r) {
        if (!taken[std::size_t(r)])
            continue;
        const qint64 tie = store.isNull(r, keyColumn) ? 0 : store.integerAt(r, keyColumn);
        tiesFit = tiesFit && tie >= std::numeric_limits<std::int32_t>::min() && tie <= std::numeric_limits<std::int32_t>::max();
        Item item{0, std::uint32_t(tie) ^ 0x80000000u, r};
        if (store.isNull(r, col)) {
            nulls.push_back(item);
            continue;
        }
        inTieOrder = inTieOrder && (items.empty() || lastTie < item.tie);
        lastTie = item.tie;
        switch (type) {
        case FieldType::Integer: item.key = integerKey(store.integerAt(r, col)); break;
        case FieldType::Float: item.key = wholeFloats ? integerKey(qint64(store.floatAt(r, col))) : floatKey(store.floatAt(r, col)); break;
        case FieldType::Text: item.key = ranks ? ranks->of(store.textCode(r, col)) : store.textCode(r, col); break;
        }
        if (term.descending)
            item.key = ~item.key;
        items.push_back(item);
    }
    if (!tiesFit)
        throw DatabaseError(connection.name(), QStringLiteral("A row's key does not fit the sort of the rows held"));
    radixSort(items, inTieOrder);
    std::sort(nulls.begin(), nulls.end(), [](const Item& a, const Item& b) { return a.tie < b.tie; });
    const bool nullsFirst = connection.dialect().nullsSortFirst() != term.descending;
    auto out = rows.begin();
    const auto place = [&out](const std::vector<Item>& part) {
        for (const Item& item : part)
            *out++ = item.row;
    };
    place(nullsFirst ? nulls : items);
    place(nullsFirst ? items : nulls);
}
