#include "PgTool.h"

#include "DatabaseError.h"

#include <QProcess>
#include <QStandardPaths>

PgTool::PgTool(QString program, const ConnectionParams& server, QString source)
    : m_program(std::move(program)), m_server(server), m_source(std::move(source))
{
}

// Empty values are left to libpq's own defaults (PGHOST, a service file, the
// local socket), as Kolvatur's connection leaves them.
QString PgTool::connectOption(const QString& database) const
{
    QStringList values{QStringLiteral("dbname=") + libpqValue(database)};
    if (!m_server.host.isEmpty())
        values << QStringLiteral("host=") + libpqValue(m_server.host);
    if (m_server.port > 0)
        values << QStringLiteral("port=") + libpqValue(QString::number(m_server.port));
    if (!m_server.user.isEmpty())
        values << QStringLiteral("user=") + libpqValue(m_server.user);
    // The same server Kolvatur writes to, over the same encryption.
    values << serverConnectOptions(m_server);
    return QStringLiteral("--dbname=") + values.join(QLatin1Char(' '));
}

QByteArray PgTool::run(const QStringList& arguments) const
{
    const QString path = QStandardPaths::findExecutable(m_program);
    if (path.isEmpty())
        throw DatabaseError(m_source, QStringLiteral("The program %1 was not found: install the PostgreSQL client programs "
                                                     "(the Debian package postgresql-client)").arg(m_program));
    QProcess process;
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
