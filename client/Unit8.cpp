/*
 * Titles and sizes the password dialog, whose destructor clears Form8 if it matches.
 */
#include "Unit8.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Пароль"));
    resize(332, 137);
}

TForm8::~TForm8()
{
    if (Form8 == this)
        Form8 = nullptr;
}
