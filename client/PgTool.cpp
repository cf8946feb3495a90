#include "PgTool.h"

#include "DatabaseError.h"

#include <QProcess>
#include <QStandardPaths>

PgTool::PgTool(QString program, const ConnectionParams& server, QString source)
    : m_program(std::move(program)), m_server(server), m_source(std::move(source))
{
}

QByteArray PgTool::run(const QStringList& arguments) const
{
    const QString path = QStandardPaths::findExecutable(m_program);
    if (path.isEmpty())
        throw DatabaseError(m_source, QStringLiteral("The program %1 was not found: install the PostgreSQL client programs "
                                                     "(the Debian package postgresql-client)").arg(m_program));
    // Empty values are left to libpq's own defaults, as the program's connection leaves them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!m_server.host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), m_server.host);
    if (m_server.port > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(m_server.port));
    if (!m_server.user.isEmpty())
        env.insert(QStringLiteral("PGUSER"), m_server.user);
    // Read by libpq as a plain name, never as connection options.
    env.insert(QStringLiteral("PGDATABASE"), m_server.database);
    if (!m_server.workstation.isEmpty())
        env.insert(QStringLiteral("PGAPPNAME"), m_server.workstation);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(path, arguments);
    if (!process.waitForStarted())
        throw DatabaseError(m_source, QStringLiteral("Cannot start %1: %2").arg(path, process.errorString()));
    // Output is drained as it comes, so a program writing much never waits on a full pipe.
    QByteArray out;
    QByteArray err;
    while (!process.waitForFinished(200)) {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning)
            break;
    }
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(err).trimmed();
        throw DatabaseError(m_source, QStringLiteral("%1 failed: %2")
                                          .arg(m_program, why.isEmpty() ? process.errorString() : why));
    }
    return out;
}
