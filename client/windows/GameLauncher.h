#pragma once
// Starts the games of the "Игры" menu: each command names one program file
// under the games root folder (or its own path from the configuration). The
// game runs on its own; nothing is passed to it or waited for.
#include <QString>

namespace GameLauncher {
// The program file a menu command (N1, N9, ...) starts, as configured now.
QString programPath(const QString& command);
// Starts it detached, in the current folder; false when it could not start.
bool start(const QString& command, qint64* pid = nullptr);
// The layout below the games root, as installed.
QString relativePath(const QString& command);
}
