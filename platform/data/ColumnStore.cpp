#include "ColumnStore.h"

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

void ColumnStore::setText(Column& c, int row, const QString& s)
{
    c.textOffset[row] = std::uint32_t(c.text.size());
    c.textLength[row] = std::uint32_t(s.size());
    c.text.append(s);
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
    case FieldType::Text: setText(c, row, value.toString()); break;
    }
}

QVariant ColumnStore::get(int row, int col) const
{
    const Column& c = m_columns[col];
    if (c.nulls[row])
        return {};
    switch (c.type) {
    case FieldType::Integer: return QVariant(c.ints[row]);
    case FieldType::Float: return QVariant(c.reals[row]);
    case FieldType::Text: return QVariant(QString(c.text.constData() + c.textOffset[row], c.textLength[row]));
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
        *key = QStringView(c.text).mid(c.textOffset[row], c.textLength[row]).trimmed().toLongLong(&ok);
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
            + std::size_t(c.text.capacity()) * sizeof(QChar);
    }
    return bytes;
}
