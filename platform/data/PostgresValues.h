#pragma once
// How one value of a PostgreSQL result becomes a cell of a ColumnStore, in
// COPY's text form or its binary form: typed and converted as Qt's
// PostgreSQL driver types and converts it, so that either reader fills the
// same store. Moments keep the embedded store's text ("yyyy-MM-dd HH:mm:ss").
#include "ColumnStore.h"
#include "FieldDef.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace PostgresValues {
// What a column's values become.
enum class Cell { Integer, Bool, Float, Text, Date, Timestamp };
// How a column travels in COPY's binary form.
enum class Wire { Int2, Int4, Int8, Bool, Float4, Float8, Numeric, Text, Date, Timestamp };

// The cell for a server type (pg_type.oid); nothing for a type only Qt's driver converts.
std::optional<Cell> cellOf(unsigned type);
Wire wireOf(unsigned type);
FieldType fieldTypeOf(Cell cell);

// A value in the server's text (COPY's escapes undone).
void setCell(ColumnStore& store, int row, int col, Cell cell, std::string_view text);
// A value in the binary form of its wire type; scratch holds text made on the way.
void setBinaryCell(ColumnStore& store, int row, int col, Cell cell, Wire wire, std::string_view bytes,
                   std::string& scratch);
// COPY's text form: a backslash escapes a tab, a line end or itself.
std::string_view unescaped(std::string_view field, std::string& scratch);

// An integer as the binary form sends it, most significant byte first.
template <typename T>
T bigEndian(const char* p)
{
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v = std::make_unsigned_t<T>((v << 8) | std::uint8_t(p[i]));
    return T(v);
}
}
