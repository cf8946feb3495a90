#include "InstallLayout.h"

#include <QCoreApplication>
#include <QFileInfo>

// KOLVATUR_INSTALLED_GAMES, _DATA and _MODULES: the installed tree's
// folders relative to its program folder, passed in by the build from its
// install directories (relative, so the tree can move as a whole).

InstallLayout::InstallLayout(const QString& programFolder)
    : m_program(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
}

QString InstallLayout::fromProgram(const QString& relative) const
{
    return QDir::cleanPath(m_program.absoluteFilePath(relative));
}

bool InstallLayout::isInstalled() const
{
    return QFileInfo(fromProgram(QStringLiteral(KOLVATUR_INSTALLED_DATA))).isDir();
}

QString InstallLayout::gamesRoot() const
{
    return fromProgram(isInstalled() ? QStringLiteral(KOLVATUR_INSTALLED_GAMES) : QStringLiteral("games"));
}

QString InstallLayout::sharedDataFolder() const
{
    return fromProgram(isInstalled() ? QStringLiteral(KOLVATUR_INSTALLED_DATA) : QStringLiteral("."));
}

QString InstallLayout::moduleFolder() const
{
    return fromProgram(isInstalled() ? QStringLiteral(KOLVATUR_INSTALLED_MODULES) : QStringLiteral("."));
}

QString InstallLayout::workOrderTemplate() const
{
    return QDir(sharedDataFolder()).filePath(QStringLiteral("Vrendik.rav"));
}
