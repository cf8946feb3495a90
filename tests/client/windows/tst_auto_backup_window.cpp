// The whole program and the day's automatic backup: made behind the main
// window, once a day; a failure shown once as a warning while the shop works
// on; and the damaged-store box naming the newest automatic backup.
#include "AutoBackupFailure.h"
#include "BackupOnStart.h"
#include "DamagedFile.h"
#include "KolvaturTestMain.h"
#include "ModalAnswerer.h"
#include "ShopFixture.h"
#include "Startup.h"
#include "TestBackend.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {
QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("kolvatur-*.kbak")}, QDir::Files, QDir::Name);
}

// One start of the program, ended by the test once the day's backup has
// ended and its warning, if any, was closed. The backup is watched from the
// splash on, so a backup made before the main window still ends the run.
class OneStart : public QObject {
public:
    explicit OneStart(QString folder) : m_folder(std::move(folder)) {}

    int run(const Settings& settings)
    {
        qApp->installEventFilter(this);
        const int code = Startup::run(settings);
        qApp->removeEventFilter(this);
        return code;
    }

    bool mainWindowShown = false;
    QStringList backupsWhenShown;   // what the folder held as the main window showed
    bool mainWindowUpAfterBackup = false;
    int storeWriteAfterBackup = -1; // rows the clerk's write stored once the backup had ended

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (watched == Form1 && !m_watching) {
            m_watching = true;
            auto* backup = qApp->findChild<BackupOnStart*>(QStringLiteral("AutoBackup"));
            if (!backup)
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(2); });
            else
                connect(backup, &BackupOnStart::done, this, [this] { ended(); });
        }
        if (watched == Form2 && !mainWindowShown) {
            mainWindowShown = true;
            backupsWhenShown = backupsIn(m_folder);
        }
        return false;
    }

private:
    void ended()
    {
        mainWindowUpAfterBackup = Form2->isVisible();
        storeWriteAfterBackup = DataModule3->ADOConnection1->exec(
            QStringLiteral("test"), QStringLiteral("update customer set Name = Name where Idcust = (select min(Idcust) from customer)"));
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }

    QString m_folder;
    bool m_watching = false;
};
}

class AutoBackupWindowTest : public QObject {
    Q_OBJECT
private slots:
    void madeBehindTheMainWindowOnceADay()
    {
        ShopFixture shop;
        const QString folder = shop.path(QStringLiteral("backups"));
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        ModalAnswerer answerer;
        for (int start = 1; start <= 2; ++start) {
            OneStart program(folder);
            QCOMPARE(program.run(*shop.settings), 0);
            QVERIFY(program.mainWindowShown);
            // The window did not wait for the backup.
            QCOMPARE(program.backupsWhenShown.size(), start - 1);
            QCOMPARE(backupsIn(folder).size(), 1);
            QVERIFY(program.mainWindowUpAfterBackup);
        }
        QVERIFY2(answerer.count() == 0, qPrintable(answerer.texts().join(QLatin1Char('\n'))));
    }

    // The warning names the folder and the reason, comes once a day, and the
    // shop goes on working.
    void failureWarnsOnceAndStopsNothing_data() { AutoBackupFailure::addRows(); }

    void failureWarnsOnceAndStopsNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, words);
        ShopFixture shop;
        const AutoBackupFailure failing(shop, failure);
        const QString folder = failing.folder();
        shop.settings->setValue(Settings::AutoBackupFolder, folder);
        ModalAnswerer answerer;
        for (int start = 1; start <= 2; ++start) {
            OneStart program(folder);
            QCOMPARE(program.run(*shop.settings), 0);
            QVERIFY(program.mainWindowUpAfterBackup);
            QCOMPARE(program.storeWriteAfterBackup, 1);
        }
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.boxes().first().icon, QMessageBox::Warning);
        const QString text = answerer.lastText();
        QVERIFY2(text.contains(QStringLiteral("Автоматическая резервная копия не сделана")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(folder)), qPrintable(text));
        QVERIFY2(text.contains(words), qPrintable(text));
        QVERIFY(backupsIn(folder).isEmpty());
    }

    // The way back names the newest automatic backup in full, not a file of
    // another kind that sorts later.
    void damagedStoreBoxNamesTheNewestBackup_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("newest"); // empty: none of them is an automatic backup
        QTest::newRow("three backups and others")
            << QStringList{QStringLiteral("kolvatur-2026-11-30-080000.kbak"), QStringLiteral("kolvatur-2026-12-02-081500.kbak"),
                           QStringLiteral("kolvatur-2026-12-01-090000.kbak"), QStringLiteral("kolvatur-2026-12-09.kbak"),
                           QStringLiteral("kolvatur-2026-12-09-000000.kbak.old")}
            << "kolvatur-2026-12-02-081500.kbak";
        QTest::newRow("no automatic backup") << QStringList{QStringLiteral("kolvatur-2026-12-09.kbak")} << "";
    }

    void damagedStoreBoxNamesTheNewestBackup()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, newest);
        if (TestBackend::onServer())
            QSKIP("a server's files are the server's own: only a SQLite file is damaged here");
        ShopFixture shop;
        const QString folder = shop.path(QStringLiteral("data/backups"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : files) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        damageFile(shop.path(QStringLiteral("data/shop.sqlite")), QStringLiteral("page"));
        if (QTest::currentTestFailed())
            return;
        ModalAnswerer answerer;
        QCOMPARE(Startup::run(*shop.settings), 1);
        QCOMPARE(answerer.count(), 1);
        const QString text = answerer.lastText();
        if (newest.isEmpty()) {
            QVERIFY2(text.contains(QStringLiteral("kolvatur-admin restore FILE")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("no automatic backup in %1").arg(QDir::toNativeSeparators(folder))), qPrintable(text));
            return;
        }
        const QString file = QDir::toNativeSeparators(QDir(folder).filePath(newest));
        QVERIFY2(text.contains(QStringLiteral("\"kolvatur-admin restore %1\"").arg(file)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("2026-12-02 08:15")), qPrintable(text));
    }
};

KOLVATUR_TEST_MAIN(AutoBackupWindowTest)
#include "tst_auto_backup_window.moc"
