/*
 * Turns one PostgreSQL value, as text or as COPY's binary bytes, into a typed cell of a
 * ColumnStore. A server type number is first mapped to a cell kind and a wire form, and those two
 * choices then steer every value of that column. Integers, booleans and doubles in binary form go
 * straight to the store, while numerics, dates and timestamps are first written out as the
 * server's text and then pass through setCell, so both forms share one set of conversion rules.
 * The caller's scratch string holds that intermediate text, so each result must be stored before
 * scratch is used again.
 */
#include "PostgresValues.h"

#include "CivilDays.h"

#include <QDateTime>
#include <charconv>
#include <cstring>
#include <limits>

// An empty result makes PostgresReader give up the whole statement before it reads a row, so a
// type belongs here only if setCell and setBinaryCell can both convert it.
std::optional<PostgresValues::Cell> PostgresValues::cellOf(unsigned type)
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

// The integer types share one cell kind but differ in byte width, which is why the wire form is
// kept apart from the cell. The character types accepted by cellOf all reach the default.
PostgresValues::Wire PostgresValues::wireOf(unsigned type)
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

// Dates and timestamps fall to the default: their columns hold text.
FieldType PostgresValues::fieldTypeOf(Cell cell)
{
    switch (cell) {
    case Cell::Integer:
    case Cell::Bool: return FieldType::Integer;
    case Cell::Float: return FieldType::Float;
    default: return FieldType::Text;
    }
}

namespace {
using namespace PostgresValues;


// Does no bounds check, so the caller must have tested the length first, as isoDate and isoMoment
// do at the start of their && chains.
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
    // Longer text passes too, because isoMoment uses this for its first ten characters; setDate
    // therefore tests the exact length itself.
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
    // Text that is no date, such as "infinity", parses to an invalid QDate, whose string is empty.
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

void setNumber(ColumnStore& store, int row, int col, Cell cell, std::string_view text)
{
    const char* end = text.data() + text.size();
    if (cell == Cell::Integer) {
        qint64 value = 0;
        std::from_chars(text.data(), end, value);
        return store.setInteger(row, col, value);
    }
    double value = 0;
    // A number outside double's range also fails in from_chars and takes this second route.
    if (std::from_chars(text.data(), end, value).ec != std::errc())
        value = QByteArray(text.data(), qsizetype(text.size())).toDouble(); // Infinity, NaN
    store.setFloat(row, col, value);
}

}

void PostgresValues::setCell(ColumnStore& store, int row, int col, Cell cell, std::string_view text)
{
    switch (cell) {
    case Cell::Integer:
    case Cell::Float: return setNumber(store, row, col, cell, text);
    case Cell::Bool: return store.setInteger(row, col, text == "t" ? 1 : 0);
    case Cell::Text: return store.setUtf8(row, col, text.data(), int(text.size()));
    case Cell::Date: return setDate(store, row, col, text);
    case Cell::Timestamp: return setTimestamp(store, row, col, text);
    }
}

// The view returned points into field when there is no backslash, otherwise into scratch, so it
// lasts only as long as both stay unchanged.
std::string_view PostgresValues::unescaped(std::string_view field, std::string& scratch)
{
    if (field.find('\\') == std::string_view::npos)
        return field;
    scratch.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing to escape and is kept as it is.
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

namespace {

// ---------------------------------------------------------------- COPY's binary form

// The server's own text for its binary values (ISO date style), so that the
// same text rules convert them as they convert COPY's text form.
constexpr qint64 daysFrom1970To2000 = 10957;

// Zero-padded decimal digits, `width` at least: snprintf costs more than
// the rest of a row.
void appendNumber(std::string& out, qint64 value, int width)
{
    // Digits are collected lowest first and then appended in reverse, so 7 with width 2 is held as
    // '7', '0' and comes out as "07". The value must not be negative, and the do loop makes 0
    // yield one digit.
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
    const CivilDays::Date c = CivilDays::toDate(daysSince2000 + daysFrom1970To2000);
    *bc = c.year <= 0;
    // There is no year 0 in the server's text: year 0 is written 0001 and year -43 is written
    // 0044. The caller appends " BC" itself, since in a timestamp it follows the time.
    appendNumber(out, *bc ? 1 - c.year : c.year, 4);
    out += '-';
    appendNumber(out, c.month, 2);
    out += '-';
    appendNumber(out, c.day, 2);
}

std::string_view dateText(const char* p, std::string& out)
{
    const qint32 days = bigEndian<qint32>(p);
    // The two extreme values stand for the infinities and must be caught before any date
    // arithmetic.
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
    // Rounds down, not toward zero, so that inDay is never negative. For us = -1 this gives day -1
    // and inDay 86399999999, that is 1999-12-31 23:59:59.999999.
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
    // Trailing zeros are dropped but leading ones kept: 50000 microseconds become 5 with width 2,
    // written ".05". A whole second gets no fraction, which leaves the 19 characters isoMoment
    // accepts.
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
    // Groups outside those sent count as zero. 10000 arrives as the single group 1 with weight 1,
    // and the absent second group supplies "0000".
    auto digit = [&](int i) { return i >= 0 && i < count ? int(bigEndian<qint16>(p + 8 + 2 * i)) : 0; };
    out.clear();
    if (sign == 0x4000)
        out += '-';
    if (weight < 0)
        out += '0';
    // Only the first group goes unpadded; later ones need all four digits to keep their place
    // value.
    for (int i = 0; i <= weight; ++i)
        appendNumber(out, digit(i), i == 0 ? 1 : 4);
    if (scale > 0) {
        out += '.';
        const std::size_t end = out.size() + std::size_t(scale);
        // Whole groups are written until the scale is covered, then the excess is cut. 12.50 has
        // groups 12 and 5000 with scale 2: "12.5000" is cut to "12.50". With weight -2 the loop
        // starts at index -1, which gives the leading "0000".
        for (int i = weight + 1; out.size() < end; ++i)
            appendNumber(out, digit(i), 4);
        out.resize(end);
    }
    return out;
}

}

void PostgresValues::setBinaryCell(ColumnStore& store, int row, int col, Cell cell, Wire wire, std::string_view bytes,
                                   std::string& scratch)
{
    // The fixed-width cases read as many bytes as the wire type implies without consulting
    // bytes.size(), so wire must be the one wireOf gave for this column.
    const char* p = bytes.data();
    switch (wire) {
    case Wire::Int2: return store.setInteger(row, col, bigEndian<qint16>(p));
    case Wire::Int4: return store.setInteger(row, col, bigEndian<qint32>(p));
    case Wire::Int8: return store.setInteger(row, col, bigEndian<qint64>(p));
    case Wire::Bool: return store.setInteger(row, col, *p != 0 ? 1 : 0);
    case Wire::Float8: {
        const std::uint64_t bits = bigEndian<std::uint64_t>(p);
        double value;
        // Copies the bit pattern unchanged; a cast would convert the integer's value instead.
        std::memcpy(&value, &bits, sizeof value);
        return store.setFloat(row, col, value);
    }
    case Wire::Numeric: return setCell(store, row, col, cell, numericText(p, scratch));
    case Wire::Date: return setCell(store, row, col, cell, dateText(p, scratch));
    case Wire::Timestamp: return setCell(store, row, col, cell, timestampText(p, scratch));
    // Character data is the same in binary form but without escapes, so it skips unescaped().
    // PostgresReader::load picks the text form for a statement with a Float4 column.
    case Wire::Float4:
    case Wire::Text: return setCell(store, row, col, cell, bytes);
    }
}
