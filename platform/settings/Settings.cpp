/*
 * Reads and writes one INI file through a QSettings object that this class owns. Changes stay in
 * memory until QSettings writes them out, either by itself or when asked; only save reports a
 * failed write.
 */
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

QString Settings::defaultPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Kolvatur/Kolvatur.ini"));
}

Settings::Settings(const QString& path) : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

QString Settings::path() const
{
    return m_settings->fileName();
}

bool Settings::exists() const
{
    return QFileInfo::exists(path());
}

QString Settings::value(const QString& key) const
{
    // An unquoted value with commas (a host list "db1,db2" typed by hand)
    // comes back from the INI reader as a list: give it back as typed.
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void Settings::setValue(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
}

QStringList Settings::list(const QString& key) const
{
    // A list of one item is stored as plain text, and toStringList turns that text back into a
    // list of one.
    return m_settings->value(key).toStringList();
}

void Settings::setList(const QString& key, const QStringList& values)
{
    m_settings->setValue(key, values);
}

void Settings::sync()
{
    m_settings->sync();
}

void Settings::save()
{
    // With this set, QSettings fails rather than overwriting the file in place.
    m_settings->setAtomicSyncRequired(true);
    m_settings->sync();
    // sync returns nothing, so the status is the only sign of failure.
    if (m_settings->status() != QSettings::NoError)
        throw std::runtime_error(QStringLiteral("The configuration %1 could not be written").arg(path()).toStdString());
}
