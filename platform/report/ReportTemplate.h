#pragma once
// A report project file: an HTML page with mustache tags. Loading reads and
// checks it; a tag that does not close names the file and the line and
// column where it went wrong. Rendering fills in the connections' rows and
// the text parameters.
#include "ReportConnection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class ReportTemplate {
public:
    // Reads and checks the file; throws ReportError when it is missing,
    // unreadable or not a valid template.
    static ReportTemplate load(const QString& path);

    QString path() const { return m_path; }
    QString text() const { return m_text; }
    // Whether the template names this connection or parameter at all.
    bool mentions(const QString& name) const;

    // The finished page; throws ReportError when a tag cannot be rendered.
    QString render(const QHash<QString, ReportConnection::Rows>& connections,
                   const QHash<QString, QString>& params) const;

private:
    ReportTemplate(QString path, QString text) : m_path(std::move(path)), m_text(std::move(text)) {}
    [[noreturn]] void fail(std::size_t bytePosition, const QString& message) const;
    [[noreturn]] void failAt(const std::string& engineMessage) const;

    QString m_path;
    QString m_text;
};
