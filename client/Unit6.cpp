/*
 * Titles and sizes the chart dialog, whose destructor clears Form6 if it matches.
 */
#include "Unit6.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Диаграмма"));
    resize(800, 600);
}

TForm6::~TForm6()
{
    if (Form6 == this)
        Form6 = nullptr;
}
