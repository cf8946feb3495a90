// Kolvatur: the shop's database client.
#include "KolvaturApplication.h"
#include "Settings.h"
#include "Startup.h"

#include <QLocale>

int main(int argc, char** argv)
{
    // The mini browser's web engine shares its drawing context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    KolvaturApplication app(argc, argv);
    // The shop works in Russian: month names, decimal comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return Startup::run(Settings());
}
