// The first start without a configuration names the command that makes one
// and does nothing else: no window, no configuration file, no store.
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "Settings.h"
#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QDirIterator>
#include <QTemporaryDir>

// Points the configuration and data locations at an empty temporary folder, runs the startup once
// and looks at what is left behind. The environment has to be set before Settings is built, and
// the answerer has to stand before Startup::run, which reports through a modal message that would
// otherwise wait for a click.
class FirstStartTest : public QObject {
    Q_OBJECT
private slots:
    void withoutConfigurationTheErrorNamesTheCommandsAndNothingIsMade()
    {
        QTemporaryDir home;
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        const Settings settings;
        QVERIFY(!settings.exists());

        ModalAnswerer answerer;
        QCOMPARE(Startup::run(settings), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.lastTitle(), QStringLiteral("Application Error"));
        const QString text = answerer.lastText();
        QVERIFY2(text.contains(QStringLiteral("\"kolvatur-admin init-demo\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\"kolvatur-admin init\"")), qPrintable(text));
        QVERIFY2(text.contains(settings.path()), qPrintable(text));

        QVERIFY(!Form1);
        QVERIFY(!Form2);
        QVERIFY(!DataModule3);
        // Walks the folder recursively, so a directory made without any file in it fails the test
        // too.
        QDirIterator made(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QVERIFY2(!made.hasNext(), qPrintable(made.hasNext() ? made.next() : QString()));
    }
};

KOLVATUR_TEST_MAIN(FirstStartTest)
#include "tst_first_start.moc"
