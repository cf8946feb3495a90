/*
 * Decides whether an entry opens edit mode: the stored text must be a usable hash, then the entry
 * must match it, and a refusal is worded from the outcome.
 */
#include "EditModeLock.h"

#include "PasswordHash.h"
#include "Settings.h"

EditModeLock::Verdict EditModeLock::check(const QString& storedHash, const QString& entry)
{
    if (!PasswordHash::isHash(storedHash))
        return Verdict::NoPasswordSet;
    // An empty entry is refused before the slow hash runs, even if the stored hash was made from
    // an empty password.
    if (entry.isEmpty() || !PasswordHash::verify(storedHash, entry))
        return Verdict::WrongPassword;
    return Verdict::Unlocked;
}

EditModeLock::Verdict EditModeLock::checkConfigured(const QString& entry)
{
    // Read at each try, so a password the administrator has just set works at once.
    return check(Settings().value(QLatin1String(Settings::EditModePassword)), entry);
}

QString EditModeLock::refusal(Verdict verdict)
{
    if (verdict == Verdict::NoPasswordSet)
        return QStringLiteral("Пароль режима изменения не задан, поэтому изменение данных недоступно.\n"
                              "Администратор задаёт его командой: kolvatur-admin set-edit-password");
    return QStringLiteral("Не правильный пароль! Повторите попытку!");
}
