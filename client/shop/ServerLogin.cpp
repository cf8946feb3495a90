#include "ServerLogin.h"

#include "DatabaseError.h"
#include "SqlText.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <stdexcept>

ConnectionParams ServerLogin::params() const
{
    ConnectionParams p;
    p.driver = QStringLiteral("QPSQL");
    p.host = hosts.trimmed();
    p.port = port;
    p.database = database.trimmed();
    p.user = user.trimmed();
    p.password = password;
    return p;
}

namespace {
// A throwaway connection of the check's own, so a window's check never
// touches the program's named connections.
class CheckConnection {
public:
    CheckConnection(const ConnectionParams& params, const QString& database)
        : m_name(QStringLiteral("server-login-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(params.driver, m_name);
        db.setDatabaseName(database);
        setServerLogin(db, params);
        m_opened = db.open();
        if (!m_opened)
            m_error = SqlText::errorText(db.lastError());
    }
    ~CheckConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool opened() const { return m_opened; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_opened = false;
    QString m_error;
};

QString hostsOf(const ConnectionParams& p)
{
    return p.host.isEmpty() ? QStringLiteral("the default server") : p.host;
}

QString refused(const ConnectionParams& p, const QString& words)
{
    return QStringLiteral("No writable server for %1 among %2: %3").arg(p.database, hostsOf(p), words);
}

// 1: exists, 0: missing and the login may create it, -1: missing and it may not.
int databaseState(const QSqlDatabase& server, const QString& database)
{
    QSqlQuery q(server);
    q.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_database WHERE datname = :name), "
                             "(SELECT rolcreatedb OR rolsuper FROM pg_roles WHERE rolname = current_user)"));
    q.bindValue(QStringLiteral(":name"), database);
    if (!q.exec() || !q.next())
        return 1; // cannot tell: let the first refusal's words stand
    if (q.value(0).toBool())
        return 1;
    return q.value(1).toBool() ? 0 : -1;
}
}

ServerLoginCheck ServerLoginCheckRun::check(const ServerLogin& login)
{
    const ConnectionParams p = login.params();
    if (!QSqlDatabase::isDriverAvailable(p.driver))
        return {false, false, QStringLiteral("The database driver %1 is not installed").arg(p.driver)};
    if (p.database.isEmpty())
        return {false, false, QStringLiteral("No database name is given")};
    QString firstRefusal;
    {
        CheckConnection shop(p, p.database);
        if (shop.opened())
            return {true, false, QStringLiteral("Connected to %1 on %2").arg(p.database, hostsOf(p))};
        firstRefusal = shop.error();
    }
    // The database may simply not be made yet: the maintenance database tells.
    CheckConnection server(p, QStringLiteral("postgres"));
    if (!server.opened())
        return {false, false, refused(p, firstRefusal)};
    switch (databaseState(server.db(), p.database)) {
    case 0:
        return {true, true, QStringLiteral("The server %1 is reached; the database %2 does not exist yet and will be created")
                                .arg(hostsOf(p), p.database)};
    case -1:
        return {false, false, QStringLiteral("The database %1 does not exist on %2, and the user %3 may not create it")
                                  .arg(p.database, hostsOf(p), p.user.isEmpty() ? QStringLiteral("(default)") : p.user)};
    default:
        return {false, false, refused(p, firstRefusal)};
    }
}

QString PgPass::defaultPath()
{
    const QString env = qEnvironmentVariable("PGPASSFILE");
    if (!env.isEmpty())
        return env;
    return QDir(QDir::homePath()).filePath(QStringLiteral(".pgpass"));
}

namespace {
QString escaped(QString field)
{
    field.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    field.replace(QLatin1Char(':'), QLatin1String("\\:"));
    return field;
}

// The first four fields of a line as written, so a line for the same login is found again.
QString keyOf(const QString& line)
{
    int fields = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (line.at(i) == QLatin1Char(':') && ++fields == 4)
            return line.left(i + 1);
    }
    return {};
}

QStringList hostList(const QString& hosts)
{
    QStringList list;
    for (const QString& h : hosts.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << h.trimmed();
    if (list.isEmpty())
        list << QStringLiteral("localhost"); // what libpq matches for its default socket
    return list;
}
}

QString PgPass::line(const QString& host, int port, const QString& database, const QString& user, const QString& password)
{
    const QString portText = port > 0 ? QString::number(port) : QStringLiteral("*");
    const QString userText = user.isEmpty() ? QStringLiteral("*") : escaped(user);
    return QStringList{escaped(host), portText, escaped(database), userText, escaped(password)}.join(QLatin1Char(':'));
}

void PgPass::store(const ServerLogin& login, const QString& file)
{
    const ConnectionParams p = login.params();
    QStringList lines;
    QStringList keys;
    for (const QString& host : hostList(p.host)) {
        lines << line(host, p.port, p.database, p.user, login.password);
        keys << keyOf(lines.last());
    }
    QFile old(file);
    QStringList kept;
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("%1 cannot be read: %2").arg(file, old.errorString()).toStdString());
        for (const QString& l : QString::fromUtf8(old.readAll()).split(QLatin1Char('\n'))) {
            if (!l.isEmpty() && !keys.contains(keyOf(l)))
                kept << l;
        }
    }
    QSaveFile out(file);
    // libpq ignores a password file that others may read.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(file, out.errorString()).toStdString());
    out.write((kept + lines).join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!out.commit())
        throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(file, out.errorString()).toStdString());
}
