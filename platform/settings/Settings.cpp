#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    return m_settings->value(key).toString();
}

void Settings::setValue(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
}

QStringList Settings::list(const QString& key) const
{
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
