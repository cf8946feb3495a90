#pragma once
// One of the PostgreSQL client programs (pg_dump, pg_restore) run on the
// shop's server. Arguments go to the program as a list, never through a
// shell; the password never goes anywhere: the program logs in as Kolvatur
// does (~/.pgpass, a service file, the server's own login) and never asks.
#include "Connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PgTool {
public:
    // `source` names the work in error messages ("Backup", "Restore").
    PgTool(QString program, const ConnectionParams& server, QString source);

    // The option that connects the program to `database` on the shop's
    // server: the configured server, port and user as Kolvatur's own
    // connection names them, each value quoted so none is read as another option.
    QString connectOption(const QString& database) const;

    // Runs the program and returns what it wrote to its standard output.
    // Throws DatabaseError when it is missing, fails or crashes, with what it
    // wrote to its error output.
    QByteArray run(const QStringList& arguments) const;

private:
    QString m_program;
    ConnectionParams m_server;
    QString m_source;
};
