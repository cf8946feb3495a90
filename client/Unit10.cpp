/*
 * Titles and sizes the work-order export dialog, whose destructor clears Form10 if it matches.
 */
#include "Unit10.h"

TForm10* Form10 = nullptr;

TForm10::TForm10(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Экспорт в наряд-заказ"));
    resize(853, 616);
}

TForm10::~TForm10()
{
    if (Form10 == this)
        Form10 = nullptr;
}
