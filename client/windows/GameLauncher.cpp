/*
 * Turns a menu command into a program path and starts it: the games root comes from the settings
 * or else the install layout, and a path configured for the command wins over the built-in table.
 */
#include "GameLauncher.h"

#include "InstallLayout.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
QString executable(const QString& path)
{
#ifdef Q_OS_WIN
    return path + QStringLiteral(".exe");
#else
    return path;
#endif
}
}

QString GameLauncher::relativePath(const QString& command)
{
    static const QHash<QString, QString> layout = {
        {QStringLiteral("N1"), QStringLiteral("go_quads/DODGE1/vettr/Qorbel")},
        {QStringLiteral("N9"), QStringLiteral("snake/Vrendik")},
        {QStringLiteral("N13"), QStringLiteral("yetisports/yetisports1")},
        {QStringLiteral("N21"), QStringLiteral("yetisports/yetisports2")},
        {QStringLiteral("N31"), QStringLiteral("yetisports/yetisports3")},
        {QStringLiteral("N41"), QStringLiteral("yetisports/yetisports4")},
        {QStringLiteral("N51"), QStringLiteral("yetisports/yetisports5")},
        {QStringLiteral("N61"), QStringLiteral("yetisports/yetisports6")},
        {QStringLiteral("N71"), QStringLiteral("yetisports/yetisports7")},
    };
    // An unlisted command gives an empty name here; outside Windows the path is then the root
    // folder itself, and start() returns false because isFile() fails.
    return executable(layout.value(command));
}

QString GameLauncher::programPath(const QString& command)
{
    const Settings settings;
    QString root = settings.value(QLatin1String(Settings::GamesRoot));
    if (root.isEmpty())
        root = InstallLayout().gamesRoot();
    const QString own = settings.value(QStringLiteral("Games/") + command);
    // filePath() leaves an absolute configured path as it is and joins a relative one to the root;
    // a configured path gets no ".exe" added.
    return QDir::cleanPath(QDir(root).filePath(own.isEmpty() ? relativePath(command) : own));
}

bool GameLauncher::start(const QString& command, qint64* pid)
{
    const QString path = programPath(command);
    const QFileInfo file(path);
    if (!file.isFile() || !file.isExecutable())
        return false;
    return QProcess::startDetached(path, {}, QString(), pid);
}
