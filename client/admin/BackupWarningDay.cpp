/*
 * Stores one ISO date in an INI file and compares a given day with it; remember() overwrites the
 * day before.
 */
#include "BackupWarningDay.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString key = QStringLiteral("AutoBackup/WarnedOn");

QString stateFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Kolvatur/state.ini"));
}
}

bool BackupWarningDay::warnedOn(QDate day)
{
    // A missing file or key reads as empty text, which equals no valid day.
    return QSettings(stateFile(), QSettings::IniFormat).value(key).toString() == day.toString(Qt::ISODate);
}

void BackupWarningDay::remember(QDate day)
{
    QSettings state(stateFile(), QSettings::IniFormat);
    state.setValue(key, day.toString(Qt::ISODate));
}
