// The games root and the default work order are found from the program's own
// folder, in the build tree and in an installed tree alike.
#include "InstallLayout.h"

#include <QTemporaryDir>
#include <QTest>

class InstallLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void foldersFollowTheProgram_data()
    {
        QTest::addColumn<QStringList>("folders"); // made in a scratch tree
        QTest::addColumn<QString>("program");     // the program's folder
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("games");
        QTest::addColumn<QString>("workOrder");
        QTest::addColumn<QString>("modules");
        QTest::newRow("build tree") << QStringList{"build/stage/games"} << "build/stage" << false
                                    << "build/stage/games" << "build/stage/Vrendik.rav" << "build/stage";
        QTest::newRow("installed tree")
            << QStringList{"usr/bin", "usr/lib/kolvatur/games", "usr/share/kolvatur"} << "usr/bin" << true
            << "usr/lib/kolvatur/games" << "usr/share/kolvatur/Vrendik.rav" << "usr/lib/kolvatur";
        // Another program's shared folder beside ours does not make ours installed.
        QTest::newRow("unpacked beside other programs")
            << QStringList{"opt/stage/games", "opt/share/other"} << "opt/stage" << false
            << "opt/stage/games" << "opt/stage/Vrendik.rav" << "opt/stage";
    }

    void foldersFollowTheProgram()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, program);
        QFETCH(bool, installed);
        QFETCH(QString, games);
        QFETCH(QString, workOrder);
        QFETCH(QString, modules);
        QTemporaryDir tree;
        for (const QString& folder : folders)
            QVERIFY(QDir(tree.path()).mkpath(folder));

        const InstallLayout layout(tree.filePath(program));
        QCOMPARE(layout.isInstalled(), installed);
        QCOMPARE(layout.gamesRoot(), tree.filePath(games));
        QCOMPARE(layout.workOrderTemplate(), tree.filePath(workOrder));
        QCOMPARE(layout.moduleFolder(), tree.filePath(modules));
    }

    void theRunningProgramIsTheDefault()
    {
        QCOMPARE(InstallLayout().gamesRoot(), InstallLayout(QCoreApplication::applicationDirPath()).gamesRoot());
    }
};

QTEST_GUILESS_MAIN(InstallLayoutTest)
#include "tst_install_layout.moc"
