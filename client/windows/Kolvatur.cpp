// Kolvatur: the shop's database client.
#include "KolvaturApplication.h"
#include "QuitWhenShown.h"
#include "Settings.h"
#include "Startup.h"

#include <QLocale>

int main(int argc, char** argv)
{
    KolvaturApplication app(argc, argv);
    // Desktops match the windows to the menu entry ru.kolvatur_avto.Kolvatur.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.kolvatur_avto.Kolvatur"));
    if (app.arguments().contains(QLatin1String(QuitWhenShown::option)))
        app.installEventFilter(new QuitWhenShown(QStringLiteral("Form2"), &app));
    // The shop works in Russian: month names, decimal comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    return Startup::run(Settings());
}
