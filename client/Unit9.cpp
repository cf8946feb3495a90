/*
 * Titles and sizes the browser's separate window, whose destructor clears Form9 if it matches.
 */
#include "Unit9.h"

TForm9* Form9 = nullptr;

TForm9::TForm9(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Мини браузер"));
    resize(1000, 700);
}

TForm9::~TForm9()
{
    if (Form9 == this)
        Form9 = nullptr;
}
