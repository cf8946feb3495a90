/*
 * Runs a report from its project file: execute() calls render(), which opens the template if
 * needed, fills it with the rows of the owner's connections and the parameters, and hands back
 * HTML for ReportOutput. The loaded template is kept between runs, so an edited file or a new path
 * takes effect only after close().
 */
#include "ReportProject.h"

#include "ReportError.h"
#include "ReportOutput.h"

#include <QApplication>
#include <QWidget>

ReportProject::ReportProject(const QString& name, QObject* owner) : QObject(owner)
{
    setObjectName(name);
}

void ReportProject::open()
{
    if (isOpen())
        return;
    if (m_projectFile.isEmpty())
        throw ReportError(QStringLiteral("%1: no project file is set").arg(objectName()));
    m_template = ReportTemplate::load(m_projectFile);
    // Reached only when load() did not throw, so a failed load is not counted and the project
    // stays closed.
    ++m_loads;
}

void ReportProject::close()
{
    m_template.reset();
}

QHash<QString, ReportConnection::Rows> ReportProject::readConnections() const
{
    QHash<QString, ReportConnection::Rows> rows;
    if (!parent())
        return rows;
    // Only what the template names is read: a connection it ignores is never opened.
    for (const ReportConnection* c : parent()->findChildren<ReportConnection*>())
        if (m_template->mentions(c->objectName()))
            rows.insert(c->objectName(), c->read());
    return rows;
}

QString ReportProject::render()
{
    open();
    return m_template->render(readConnections(), m_params);
}

void ReportProject::execute()
{
    const QString html = render();
    if (!m_outputFile.isEmpty()) {
        ReportOutput::writePdf(html, m_outputFile);
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent)
        parent = qobject_cast<QWidget*>(this->parent());
    ReportOutput::choose(html, parent);
}
