/*
 * Titles and sizes the about dialog, whose destructor clears Form7 if it matches.
 */
#include "Unit7.h"

TForm7* Form7 = nullptr;

TForm7::TForm7(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("О программе"));
    resize(681, 265);
}

TForm7::~TForm7()
{
    if (Form7 == this)
        Form7 = nullptr;
}
