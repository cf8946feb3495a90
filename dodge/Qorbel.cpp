/*
 * Installs ShownHook before the game window is created and shown, then runs the event loop.
 */
#include "Unit2.h"

#include "ShownHook.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ShownHook::install(app);
    Form2 = new TForm2;
    Form2->setAttribute(Qt::WA_DeleteOnClose);
    Form2->show();
    return app.exec();
}
