/*
 * Titles and sizes the client-adding dialog, whose destructor clears Form4 if it matches.
 */
#include "Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Добавить клиента"));
    resize(563, 473);
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}
