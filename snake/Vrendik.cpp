/*
 * Starts the Qt application, shows a game window that deletes itself on closing, and runs the
 * event loop.
 */
#include "Unit1.h"

#include "ShownHook.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ShownHook::install(app);
    QApplication::setApplicationName(QStringLiteral("Vrendik"));

    Form1 = new TForm1;
    Form1->setAttribute(Qt::WA_DeleteOnClose);
    Form1->show();
    return app.exec();
}
