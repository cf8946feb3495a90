#pragma once
// Chooses a file in an open file dialog as a clerk does: typed into its name
// field. selectFile() leaves that field alone while it has the focus, which
// it takes once the dialog is active, so a choice made that way could keep
// the dialog's suggested name on a busy machine.
#include <QFileDialog>
#include <QLineEdit>

namespace FileDialogChoice {
inline void type(QFileDialog* dialog, const QString& file)
{
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(file);
    else
        dialog->selectFile(file);
}
}
