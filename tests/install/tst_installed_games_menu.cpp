// The games menu of the installed Kolvatur: this program runs from the
// installed program folder (copied there by its test), so the same code as
// the installed Kolvatur looks for the games from the same place.
#include "DemoSetup.h"
#include "InstallLayout.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "Settings.h"
#include "Startup.h"
#include "Unit2.h"
#include "WebViewLoader.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>

namespace {
// The processes now running the given program file.
QList<qint64> processesOf(const QString& program)
{
    QList<qint64> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == program)
            found << id;
    }
    return found;
}

QList<qint64> waitForProcessesOf(const QString& program)
{
    QElapsedTimer waited;
    waited.start();
    QList<qint64> found = processesOf(program);
    while (found.isEmpty() && waited.elapsed() < 10000) {
        QTest::qWait(100);
        found = processesOf(program);
    }
    return found;
}
}

class InstalledGamesMenuTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;
    std::unique_ptr<Settings> m_settings;

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir(QCoreApplication::applicationDirPath()) == QDir(QStringLiteral(KOLVATUR_TEST_BIN)),
                 "run this test from the installed program folder");
        QVERIFY(InstallLayout().isInstalled());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        m_settings = std::make_unique<Settings>();
        DemoSetup::writeConfig(*m_settings, m_home.filePath(QStringLiteral("data")), QString());
        DemoSetup::fillStores(*m_settings);
        // No configured games root: the menu finds the games by itself.
        QVERIFY(m_settings->value(QLatin1String(Settings::GamesRoot)).isEmpty());
        QVERIFY(Startup::createAll(*m_settings));
    }
    void cleanupTestCase() { Startup::destroyAll(); }

    void installedGamesStartFromTheMenu_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("program"); // below the installed games folder
        QTest::newRow("Квадратики") << "N1" << "go_quads/DODGE1/vettr/Qorbel";
        QTest::newRow("Змейка") << "N9" << "snake/Vrendik";
    }

    void installedGamesStartFromTheMenu()
    {
        QFETCH(QString, command);
        QFETCH(QString, program);
        const QString path = QDir(QStringLiteral(KOLVATUR_TEST_GAMES)).filePath(program);
        const QString installed = QFileInfo(path).canonicalFilePath();
        QVERIFY2(!installed.isEmpty(), qPrintable(path));
        QVERIFY(processesOf(installed).isEmpty());

        ModalAnswerer answerer;
        Form2->findChild<QAction*>(command)->trigger();
        const QList<qint64> running = waitForProcessesOf(installed);
        for (qint64 pid : running)
            ::kill(pid_t(pid), SIGTERM);
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(running.size(), 1);
    }

    void aGameThatIsNotInstalledIsNamedWhereItWasLookedFor()
    {
        ModalAnswerer answerer;
        Form2->findChild<QAction*>(QStringLiteral("N13"))->trigger();
        QCOMPARE(answerer.count(), 1);
        const QString expected = QDir::cleanPath(QStringLiteral(KOLVATUR_TEST_GAMES "/yetisports/yetisports1"));
        QVERIFY2(answerer.lastText().endsWith(expected), qPrintable(answerer.lastText()));
    }

    // The mini browser's engine is a module of the installed tree, found from
    // the installed program's folder as the games are.
    void theInstalledWebViewModuleIsFound()
    {
        QCOMPARE(WebViewLoader::modulePath(), QDir::cleanPath(QStringLiteral(KOLVATUR_TEST_MODULES "/libkolvatur-webview.so")));
    }
};

KOLVATUR_TEST_MAIN(InstalledGamesMenuTest)
#include "tst_installed_games_menu.moc"
