#pragma once
// The one error the report engine throws: what failed and where (the project
// file by its full path, and the place in it when the template is wrong).
#include <QString>
#include <stdexcept>

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};
