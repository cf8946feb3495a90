#pragma once
// Compact client-side row storage: one typed array per column (numbers in
// plain arrays, text as UTF-8 in one shared buffer per column) so a million
// archived lines cost tens of bytes each instead of a QVariant per cell.
#include "FieldDef.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <vector>

class ColumnStore {
public:
    void reset(const std::vector<FieldType>& types);
    void clear();
    void reserve(std::size_t rows);

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    FieldType type(int col) const { return m_columns[col].type; }

    // Adds a row of nulls and returns its index.
    int appendRow();
    void set(int row, int col, const QVariant& value);
    // Typed writers for loading: no QVariant on the way.
    void setInteger(int row, int col, qint64 value);
    void setFloat(int row, int col, double value);
    void setText(int row, int col, QStringView value);
    void setUtf8(int row, int col, const char* text, int bytes);
    QVariant get(int row, int col) const;
    bool isNull(int row, int col) const { return m_columns[col].nulls[row]; }
    // Integer view of a numeric cell, for key lookups; false when null or text.
    bool integerKey(int row, int col, qint64* key) const;

    std::size_t bytesUsed() const;

private:
    struct Column {
        FieldType type = FieldType::Text;
        std::vector<bool> nulls;
        std::vector<qint64> ints;
        std::vector<double> reals;
        std::vector<std::uint32_t> textOffset;
        std::vector<std::uint32_t> textLength;
        std::string text; // UTF-8
    };
    static void setUtf8(Column& c, int row, const char* text, int bytes);

    std::vector<Column> m_columns;
    int m_rows = 0;
};
