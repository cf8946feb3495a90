#pragma once
// Writes rows as a CSV file that spreadsheet programs open as they are: UTF-8
// with a byte-order mark (without it they read Cyrillic as a Windows code
// page), fields quoted as RFC 4180 says, CRLF line ends. The file appears
// only once every row is written, so a failure leaves any earlier file of
// that name as it was.
#include <QSaveFile>
#include <QString>
#include <QStringList>

class CsvWriter {
public:
    explicit CsvWriter(const QString& path);

    // False when the file cannot be created; errorString() says why.
    bool open();
    void writeRow(const QStringList& fields);
    // Puts the written file in place; false (see errorString()) when any write failed.
    bool commit();
    QString errorString() const { return m_file.errorString(); }

    // A field as it stands in a line: in quotes, its quotes doubled, when it
    // holds a comma, a quote, CR or LF; as it is otherwise.
    static QString field(const QString& text);

private:
    QSaveFile m_file;
};
