#pragma once
// kolvatur-admin import-cars FILE.db: imports an old Paradox car table into
// the configured car store and says what became of every row.
#include <QString>

class QTextStream;

namespace CarImportCommand {
// 0 when the table was read and its good rows stored (refused rows are
// listed); 1 when nothing was stored.
int run(const QString& file, QTextStream& out, QTextStream& err);
}
