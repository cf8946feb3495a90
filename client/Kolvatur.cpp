// Kolvatur: the shop's database client.
#include "DatabaseError.h"
#include "Settings.h"
#include "Unit3.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        DataModule3 = new TDataModule3(Settings(), &app);
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), QString::fromUtf8(e.what()), QMessageBox::Ok);
        box.exec();
        return 1;
    }
    QLabel window(QStringLiteral("Kolvatur: %1 clients").arg(DataModule3->ADOQuery1->recordCount()));
    window.show();
    return app.exec();
}
