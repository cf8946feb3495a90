/*
 * Turns rows of strings into CSV text over a QSaveFile: open() comes first, then writeRow() for
 * each row, then commit(), without which the target file stays untouched.
 */
#include "CsvWriter.h"

CsvWriter::CsvWriter(const QString& path) : m_file(path) {}

bool CsvWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return false;
    m_file.write("\xEF\xBB\xBF");
    return true;
}

void CsvWriter::writeRow(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += field(fields[i]);
    }
    line += QLatin1String("\r\n");
    // The result goes unchecked because QSaveFile remembers a failed write and makes commit()
    // return false.
    m_file.write(line.toUtf8());
}

bool CsvWriter::commit()
{
    return m_file.commit();
}

QString CsvWriter::field(const QString& text)
{
    const bool quoted = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                        || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quoted)
        return text;
    QString doubled = text;
    // For example, a"b becomes "a""b".
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}
