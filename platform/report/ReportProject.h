#pragma once
// A report project: the project file (an HTML template with mustache tags),
// its text parameters, and a run that reads the connections it names and
// sends the page to the printer, a preview or a PDF file. Connections are
// found by name among the children of the project's owner, as the window
// that holds the project holds them.
#include "ReportConnection.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class QWidget;

class ReportProject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString projectFile READ projectFile WRITE setProjectFile)
    Q_PROPERTY(bool active READ isOpen)

public:
    explicit ReportProject(const QString& name, QObject* owner);

    QString projectFile() const { return m_projectFile; }
    void setProjectFile(const QString& path) { m_projectFile = path; }

    // Loads the project file; nothing when already open. Throws ReportError.
    void open();
    // Unloads the project; the parameters stay set.
    void close();
    bool isOpen() const { return m_template.has_value(); }

    void setParam(const QString& name, const QString& value) { m_params.insert(name, value); }
    QString param(const QString& name) const { return m_params.value(name); }

    // Runs the default report: opens the project if closed, reads the
    // connections it names, and offers printer, preview or file.
    void execute();
    // The page a run would produce, without output.
    QString render();

    // Every run writes this PDF file instead of asking (empty: ask).
    void setOutputFile(const QString& pdfPath) { m_outputFile = pdfPath; }
    QString outputFile() const { return m_outputFile; }

    int loadCount() const { return m_loads; }

private:
    QHash<QString, ReportConnection::Rows> readConnections() const;

    QString m_projectFile;
    QString m_outputFile;
    QHash<QString, QString> m_params;
    std::optional<ReportTemplate> m_template;
    int m_loads = 0;
};
