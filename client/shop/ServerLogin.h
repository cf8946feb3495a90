#pragma once
// A login to a shop's PostgreSQL server as a window takes it: the check that
// says in the server's own words why it does not work, and the password kept
// where libpq looks for it (~/.pgpass, mode 0600), never in Kolvatur.ini.
#include "Connection.h"

#include <QString>

struct ServerLogin {
    QString hosts;    // one host, or several "db1,db2" as Database/Host allows
    int port = 0;     // 0: libpq's default
    QString database;
    QString user;
    QString password; // empty: libpq finds it (~/.pgpass, PGPASSWORD) or none is needed

    ConnectionParams params() const;
};

// What the check found: whether the shop can start on this login, and what to tell the user.
struct ServerLoginCheck {
    bool ok = false;
    bool databaseMissing = false; // ok, and the database is made when the stores are created
    QString message;              // on failure: the hosts tried and the server's words
};

namespace ServerLoginCheckRun {
// Connects to the database; when it does not exist, asks the server through
// its maintenance database whether this login may create it.
ServerLoginCheck check(const ServerLogin& login);
}

namespace PgPass {
// The file libpq reads: PGPASSFILE, or ~/.pgpass.
QString defaultPath();
// Puts the login's password in the file, one line per host, replacing the
// lines for the same host, port, database and user; the file is replaced
// whole and kept 0600. Throws std::runtime_error naming the file.
void store(const ServerLogin& login, const QString& file = defaultPath());
// One line of the file's format, with ':' and '\' escaped.
QString line(const QString& host, int port, const QString& database, const QString& user, const QString& password);
}
