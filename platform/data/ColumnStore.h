#pragma once
// Compact client-side row storage: one typed array per column (numbers in
// plain arrays, text in one shared buffer per column) so a million archived
// lines cost tens of bytes each instead of a QVariant per cell.
#include "FieldDef.h"

#include <QString>
#include <QVariant>
#include <cstdint>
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
        QString text;
    };
    void setText(Column& c, int row, const QString& s);

    std::vector<Column> m_columns;
    int m_rows = 0;
};
