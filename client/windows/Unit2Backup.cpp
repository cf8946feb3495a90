// The main window's backup command: the same backup the administrator's
// tool writes, to a file the clerk chooses, while the program keeps its
// stores open.
#include "Unit2.h"

#include "ControlErrors.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "StoreBackup.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>

void TForm2::BackupMenuClick()
{
    const QString suggested = QDir::home().filePath(
        QStringLiteral("kolvatur-%1.kbak").arg(QDate::currentDate().toString(Qt::ISODate)));
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Резервная копия"), suggested,
                                                      QStringLiteral("Резервная копия Kolvatur (*.kbak)"));
    if (file.isEmpty())
        return;
    const StoreBackup backup{Settings()};
    // Written over a store, the backup would replace it and stop the program.
    const QString store = backup.storeFileAt(file);
    if (!store.isEmpty()) {
        MessageBoxes::showMessage(QStringLiteral("Файл %1 — это хранилище %2 или его служебный файл. "
                                                 "Резервная копия не записана: выберите другое имя.")
                                      .arg(QDir::toNativeSeparators(file), store), this);
        return;
    }
    QProgressDialog progress(QStringLiteral("Резервная копия..."), QString(), 0, StoreBackup::backupSteps, this);
    progress.setObjectName(QStringLiteral("BackupProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    // A failure (a full disk) is shown here: no exception may cross the menu's signal.
    const bool written = ControlErrors::guard(this, [&] { backup.backup(file, [&progress](int done, int) { progress.setValue(done); }); });
    progress.reset();
    if (written)
        MessageBoxes::showMessage(QStringLiteral("Резервная копия записана в файл %1").arg(QDir::toNativeSeparators(file)), this);
}
