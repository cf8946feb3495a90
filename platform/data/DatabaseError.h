#pragma once
// The one error the data layer throws: the database's own message, prefixed
// with the dataset that failed, so the error box tells the clerk where it broke.
#include <QString>
#include <stdexcept>

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const QString& source, const QString& message)
        : std::runtime_error((source.isEmpty() ? message : source + QStringLiteral(": ") + message).toStdString()),
          m_source(source), m_message(message) {}

    QString source() const { return m_source; }
    QString databaseMessage() const { return m_message; }
    QString text() const { return QString::fromStdString(what()); }

private:
    QString m_source;
    QString m_message;
};
