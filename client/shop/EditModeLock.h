#pragma once
// The check behind both password entries: the text as typed against the
// configured hash. No configured password never unlocks and says how to set one.
#include <QString>

namespace EditModeLock {
enum class Verdict { Unlocked, WrongPassword, NoPasswordSet };

Verdict check(const QString& storedHash, const QString& entry);
// The configured hash (EditModePassword) checked against the entry.
Verdict checkConfigured(const QString& entry);
// The refusal shown for a verdict other than Unlocked.
QString refusal(Verdict verdict);
}
