#pragma once
// The day the user was last warned that the automatic backup failed, kept in
// the user's own state file (<data folder>/Kolvatur/state.ini), not in the
// shop's configuration nor in the backup folder, which may be the very thing
// that cannot be written: a failure is shown once a day, not at every start.
#include <QDate>

namespace BackupWarningDay {
bool warnedOn(QDate day);
void remember(QDate day);
}
