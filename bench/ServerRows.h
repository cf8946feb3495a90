#pragma once
// The benchmark's rows for a shop on a PostgreSQL server (bench_shop --server):
// the start of the real Kolvatur against the splash's designed sequence, and
// the start-up datasets' reads against the same statements copied out by
// libpq's own COPY ... TO STDOUT, each measured in the same run.
#include <QString>
#include <functional>

struct ServerRow {
    QString operation;
    double measured = 0; // in `unit`
    double baseline = 0;
    QString unit;        // "ms"
    double limit = 1;    // measured / baseline at most
    QString extra;       // added to the target's text
};

namespace ServerRows {
// Runs the rows on the shop whose configuration is under configHome (as
// `bench_shop generate ... --server` writes it).
void run(const QString& configHome, const std::function<void(const ServerRow&)>& add);
// Drops a database the benchmark made on the server libpq reaches.
void dropDatabase(const QString& name);
}
