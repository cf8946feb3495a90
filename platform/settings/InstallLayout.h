#pragma once
// Where the suite's own files lie, found from the running program's folder so
// that a build tree and an installed tree both work without any path written
// into the program:
//   build tree:      <stage>/Kolvatur, games in <stage>/games,
//                    shared files (the default work order) and modules in <stage>
//   installed tree:  <prefix>/bin/Kolvatur, games in <prefix>/lib/kolvatur/games,
//                    modules in <prefix>/lib/kolvatur,
//                    shared files in <prefix>/share/kolvatur
// A configured games root or work order still wins; that choice is the caller's.
#include <QDir>
#include <QString>

class InstallLayout {
public:
    // The folder of the running program unless told otherwise.
    explicit InstallLayout(const QString& programFolder = QString());

    // True when the program runs from an installed tree (its shared folder exists).
    bool isInstalled() const;
    QString gamesRoot() const;
    QString sharedDataFolder() const;
    // Where the program's own loadable modules (the web view) lie.
    QString moduleFolder() const;
    // The default work-order template, Vrendik.rav in the shared folder.
    QString workOrderTemplate() const;

private:
    QString fromProgram(const QString& relative) const;

    QDir m_program;
};
