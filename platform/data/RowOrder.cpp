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
#include <cstring>

namespace {
constexpr std::uint64_t SignBit = std::uint64_t(1) << 63;

// Nulls sort before (group 0) or after (group 2) every value (group 1).
struct Item {
    std::uint64_t key;
    std::int64_t tie;
    std::int32_t row;
    std::uint8_t group;
};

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

bool bytesBefore(QByteArrayView a, QByteArrayView b)
{
    const int c = std::memcmp(a.data(), b.data(), std::size_t(std::min(a.size(), b.size())));
    return c != 0 ? c < 0 : a.size() < b.size();
}

// The texts' order as the server's ORDER BY gives it: `texts` are distinct
// and in byte order; returns the rank of each.
std::vector<std::uint32_t> serverRanks(const Connection& connection, const std::vector<QByteArrayView>& texts)
{
    QJsonArray array;
    for (QByteArrayView t : texts)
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

// A rank per text code the rows use, equal for equal texts.
std::vector<std::uint32_t> textRanks(const std::vector<int>& rows, const ColumnStore& store, int col, bool bytewise,
                                     const Connection& connection)
{
    std::vector<std::uint32_t> rankOf(store.textCodeLimit(col), 0);
    std::vector<char> used(rankOf.size(), 0);
    for (int r : rows)
        if (!store.isNull(r, col))
            used[store.textCode(r, col)] = 1;
    std::vector<std::uint32_t> codes;
    for (std::uint32_t c = 0; c < used.size(); ++c)
        if (used[c])
            codes.push_back(c);
    std::sort(codes.begin(), codes.end(),
              [&](std::uint32_t a, std::uint32_t b) { return bytesBefore(store.textOfCode(col, a), store.textOfCode(col, b)); });
    std::vector<QByteArrayView> distinct;
    for (std::uint32_t c : codes) {
        const QByteArrayView text = store.textOfCode(col, c);
        if (distinct.empty() || distinct.back() != text)
            distinct.push_back(text);
        rankOf[c] = std::uint32_t(distinct.size() - 1);
    }
    if (bytewise || connection.dialect().textOrder().isEmpty() || distinct.size() < 2)
        return rankOf;
    const std::vector<std::uint32_t> server = serverRanks(connection, distinct);
    for (std::uint32_t c : codes)
        rankOf[c] = server[rankOf[c]];
    return rankOf;
}
}

void RowOrder::sort(std::vector<int>& rows, const ColumnStore& store, const Term& term, int keyColumn, const Connection& connection)
{
    const int col = term.column;
    const FieldType type = store.type(col);
    std::vector<std::uint32_t> ranks;
    if (type == FieldType::Text)
        ranks = textRanks(rows, store, col, term.moments, connection);
    const bool nullsLeast = connection.dialect().nullsSortFirst();
    const std::uint8_t nullGroup = nullsLeast != term.descending ? 0 : 2;

    std::vector<Item> items;
    items.reserve(rows.size());
    for (int r : rows) {
        Item item{0, store.isNull(r, keyColumn) ? 0 : store.integerAt(r, keyColumn), r, nullGroup};
        if (!store.isNull(r, col)) {
            switch (type) {
            case FieldType::Integer: item.key = integerKey(store.integerAt(r, col)); break;
            case FieldType::Float: item.key = floatKey(store.floatAt(r, col)); break;
            case FieldType::Text: item.key = ranks[store.textCode(r, col)]; break;
            }
            if (term.descending)
                item.key = ~item.key;
            item.group = 1;
        }
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.key != b.key)
            return a.key < b.key;
        return a.tie < b.tie;
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        rows[i] = items[i].row;
}
