/*
 * Titles and sizes the deletion dialog, whose destructor clears Form5 if it matches.
 */
#include "Unit5.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Удаление"));
    resize(400, 160);
}

TForm5::~TForm5()
{
    if (Form5 == this)
        Form5 = nullptr;
}
