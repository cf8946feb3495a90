// The suite as installed into a scratch DESTDIR, run from there: the admin tool
// writes a demo configuration naming the installed files, Kolvatur starts
// through to its main window, each game starts, and every menu entry names an
// installed program and icon.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Folder of the installed programs, fixed at compile time. It carries no trailing slash, so users
// add one before the program name.
const QString bin = QStringLiteral(KOLVATUR_TEST_BIN);

// Keeps the system environment and overrides three entries. Programs started with the same home
// share a configuration, which is how Kolvatur later finds what the admin tool wrote; a fresh home
// starts from nothing.
QProcessEnvironment environmentIn(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Runs a program to its end; its output when it fails or overruns.
QString runToEnd(QProcess& process, const QString& program, const QStringList& arguments, int ms)
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    // Also false when the program could not be started at all, so that case returns this text with
    // nothing after the colon.
    if (!process.waitForFinished(ms)) {
        process.kill();
        // Collects the killed process before its error output is read and before the caller's
        // QProcess is destroyed.
        process.waitForFinished();
        return QStringLiteral("did not end in %1 ms: %2").arg(ms).arg(QString::fromUtf8(process.readAllStandardError()));
    }
    // The exit status comes first because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("exit code %1: %2").arg(process.exitCode()).arg(QString::fromUtf8(process.readAllStandardError()));
    // An empty string stands for success, so callers test isEmpty() and print the text otherwise.
    return QString();
}

// The value of a key of the [Desktop Entry] group.
QString desktopValue(const QString& file, const QString& key)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // The key must begin the line and be followed directly by the equals sign, so "Icon" does not
    // match a longer key. For "Exec=Kolvatur" and key "Exec" the cut starts at 5 and gives
    // "Kolvatur".
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    // A missing key and an unreadable file give the same empty string.
    return QString();
}
}

// Works on files already installed at the compiled-in paths and starts them as separate processes,
// so no code of theirs is linked in here. Each test function that starts a program makes its own
// home and shares nothing with the others.
class InstalledTest : public QObject {
    Q_OBJECT
private slots:
    void kolvaturStartsOnTheInstalledDemoToItsMainWindow()
    {
        QTemporaryDir home;
        QProcess admin;
        admin.setProcessEnvironment(environmentIn(home));
        const QString adminFailure = runToEnd(admin, bin + QStringLiteral("/kolvatur-admin"), {QStringLiteral("init-demo")}, 60000);
        QVERIFY2(adminFailure.isEmpty(), qPrintable(adminFailure));

        // The demo configuration names the installed games and work order.
        const QSettings config(home.filePath(QStringLiteral("config/Kolvatur/Kolvatur.ini")), QSettings::IniFormat);
        // The compiled-in path may hold ".." or doubled slashes, so it is cleaned before it is
        // compared with the configured text.
        QCOMPARE(config.value(QStringLiteral("Games/Root")).toString(), QDir::cleanPath(QStringLiteral(KOLVATUR_TEST_GAMES)));
        const QString workOrder = config.value(QStringLiteral("Report/ProjectFile")).toString();
        QCOMPARE(workOrder, QDir::cleanPath(QStringLiteral(KOLVATUR_TEST_SHARE "/Vrendik.rav")));
        QVERIFY(QFileInfo(workOrder).isFile());

        QProcess kolvatur;
        kolvatur.setProcessEnvironment(environmentIn(home));
        // The option makes the program end by itself, so a normal exit within the limit is the
        // proof that startup got through.
        const QString failure = runToEnd(kolvatur, bin + QStringLiteral("/Kolvatur"), {QStringLiteral("--quit-when-shown")}, 120000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void eachGameStartsAndKeepsRunning_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("Vrendik where the games menu looks") << QStringLiteral(KOLVATUR_TEST_GAMES "/snake/Vrendik");
        QTest::newRow("Qorbel where the games menu looks") << QStringLiteral(KOLVATUR_TEST_GAMES "/go_quads/DODGE1/vettr/Qorbel");
        QTest::newRow("Vrendik on the path") << bin + QStringLiteral("/Vrendik");
        QTest::newRow("Qorbel on the path") << bin + QStringLiteral("/Qorbel");
    }

    void eachGameStartsAndKeepsRunning()
    {
        QFETCH(QString, program);
        QTemporaryDir home;
        QProcess game;
        // The game creates this file once its window is up (its test hook).
        const QString shown = home.filePath(QStringLiteral("shown"));
        QProcessEnvironment env = environmentIn(home);
        env.insert(QStringLiteral("KOLVATUR_TEST_SHOWN_FILE"), shown);
        game.setProcessEnvironment(env);
        // Error output joins standard output, so the one readAll() below shows both in a failure
        // message.
        game.setProcessChannelMode(QProcess::MergedChannels);
        game.start(program, {});
        QVERIFY2(game.waitForStarted(10000), qPrintable(game.errorString()));
        // Waits for either outcome, so a game that dies early ends the wait at once instead of
        // using up the 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(shown) || game.state() == QProcess::NotRunning, 30000);
        // Both are needed: a game that made the file and then ended has not kept running.
        QVERIFY2(QFile::exists(shown) && game.state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended with %1: %2").arg(game.exitCode()).arg(QString::fromUtf8(game.readAll()))));
        // The game does not end by itself. It is waited for while its home folder still exists.
        game.kill();
        game.waitForFinished();
    }

    void snakeMapsLieBesideTheInstalledSnake()
    {
        const QDir maps(QStringLiteral(KOLVATUR_TEST_GAMES "/snake/Maps"));
        QVERIFY2(!maps.entryList({QStringLiteral("*.dat")}, QDir::Files).isEmpty(), qPrintable(maps.path()));
    }

    void eachMenuEntryNamesAnInstalledProgramAndIcon_data()
    {
        QTest::addColumn<QString>("entry");
        const QDir applications(QStringLiteral(KOLVATUR_TEST_DATAROOT "/applications"));
        const QStringList entries = applications.entryList({QStringLiteral("*.desktop")}, QDir::Files);
        // Without this count an empty or missing folder would give no rows and leave nothing
        // checked.
        QCOMPARE(entries.size(), 3);
        for (const QString& name : entries)
            QTest::newRow(qPrintable(name)) << applications.filePath(name);
    }

    void eachMenuEntryNamesAnInstalledProgramAndIcon()
    {
        QFETCH(QString, entry);
        // Takes the first word of Exec, as arguments may follow it. Without an Exec key the path
        // is the program folder itself, which is no file, so the check fails.
        const QFileInfo program(bin + QLatin1Char('/') + desktopValue(entry, QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0));
        QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));

        const QString icon = desktopValue(entry, QStringLiteral("Icon"));
        const QString hicolor = QStringLiteral(KOLVATUR_TEST_DATAROOT "/icons/hicolor/");
        QVERIFY2(QFileInfo::exists(hicolor + QStringLiteral("scalable/apps/") + icon + QStringLiteral(".svg")), qPrintable(icon));
        for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
            QVERIFY2(QFileInfo::exists(hicolor + QLatin1String(size) + QStringLiteral("/apps/") + icon + QStringLiteral(".png")),
                     qPrintable(icon + QLatin1Char(' ') + QLatin1String(size)));
    }
};

QTEST_GUILESS_MAIN(InstalledTest)
#include "tst_installed.moc"
