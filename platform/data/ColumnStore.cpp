#include "ColumnStore.h"

#include <algorithm>

void ColumnStore::reset(const std::vector<FieldType>& types)
{
    m_columns.clear();
    m_columns.resize(types.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        m_columns[i].type = types[i];
    m_rows = 0;
}

void ColumnStore::clear()
{
    std::vector<FieldType> types;
    for (const auto& c : m_columns)
        types.push_back(c.type);
    reset(types);
}

void ColumnStore::reserve(std::size_t rows)
{
    for (auto& c : m_columns) {
        c.nulls.reserve(rows);
        switch (c.type) {
        case FieldType::Integer: c.ints.reserve(rows); break;
        case FieldType::Float: c.reals.reserve(rows); break;
        case FieldType::Text:
            c.textOffset.reserve(rows);
            c.textLength.reserve(rows);
            break;
        }
    }
}

int ColumnStore::appendRow()
{
    for (auto& c : m_columns) {
        c.nulls.push_back(true);
        switch (c.type) {
        case FieldType::Integer: c.ints.push_back(0); break;
        case FieldType::Float: c.reals.push_back(0); break;
        case FieldType::Text:
            c.textOffset.push_back(0);
            c.textLength.push_back(0);
            break;
        }
    }
    return m_rows++;
}

// A value no longer than the one it replaces is written in place, so edits
// typed key by key do not grow the buffer.
void ColumnStore::setUtf8(Column& c, int row, const char* text, int bytes)
{
    if (std::uint32_t(bytes) <= c.textLength[row]) {
        std::copy(text, text + bytes, c.text.begin() + c.textOffset[row]);
    } else {
        c.textOffset[row] = std::uint32_t(c.text.size());
        c.text.append(text, bytes);
    }
    c.textLength[row] = std::uint32_t(bytes);
}

void ColumnStore::set(int row, int col, const QVariant& value)
{
    Column& c = m_columns[col];
    const bool null = value.isNull() || !value.isValid();
    c.nulls[row] = null;
    if (null)
        return;
    switch (c.type) {
    case FieldType::Integer: c.ints[row] = value.toLongLong(); break;
    case FieldType::Float: c.reals[row] = value.toDouble(); break;
    case FieldType::Text: {
        const QByteArray utf8 = value.toString().toUtf8();
        setUtf8(c, row, utf8.constData(), int(utf8.size()));
        break;
    }
    }
}

void ColumnStore::setInteger(int row, int col, qint64 value)
{
    Column& c = m_columns[col];
    c.nulls[row] = false;
    c.ints[row] = value;
}

void ColumnStore::setFloat(int row, int col, double value)
{
    Column& c = m_columns[col];
    c.nulls[row] = false;
    c.reals[row] = value;
}

void ColumnStore::setText(int row, int col, QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
    setUtf8(row, col, utf8.constData(), int(utf8.size()));
}

void ColumnStore::setUtf8(int row, int col, const char* text, int bytes)
{
    Column& c = m_columns[col];
    c.nulls[row] = false;
    setUtf8(c, row, text, bytes);
}

QVariant ColumnStore::get(int row, int col) const
{
    const Column& c = m_columns[col];
    if (c.nulls[row])
        return {};
    switch (c.type) {
    case FieldType::Integer: return QVariant(c.ints[row]);
    case FieldType::Float: return QVariant(c.reals[row]);
    case FieldType::Text: return QVariant(QString::fromUtf8(c.text.data() + c.textOffset[row], c.textLength[row]));
    }
    return {};
}

bool ColumnStore::integerKey(int row, int col, qint64* key) const
{
    const Column& c = m_columns[col];
    if (c.nulls[row])
        return false;
    switch (c.type) {
    case FieldType::Integer: *key = c.ints[row]; return true;
    case FieldType::Float: *key = qint64(c.reals[row]); return double(*key) == c.reals[row];
    case FieldType::Text: {
        bool ok = false;
        *key = QByteArray(c.text.data() + c.textOffset[row], c.textLength[row]).trimmed().toLongLong(&ok);
        return ok;
    }
    }
    return false;
}

std::size_t ColumnStore::bytesUsed() const
{
    std::size_t bytes = 0;
    for (const auto& c : m_columns) {
        bytes += c.nulls.capacity() / 8 + c.ints.capacity() * sizeof(qint64) + c.reals.capacity() * sizeof(double)
            + (c.textOffset.capacity() + c.textLength.capacity()) * sizeof(std::uint32_t)
            + std::size_t(c.text.capacity());
    }
    return bytes;
}
