#include "Unit8.h"

#include "BackgroundImage.h"
#include "LabeledEdit.h"
#include "PasswordMask.h"
#include "PictureButton.h"
#include "Unit2.h"

TForm8* Form8 = nullptr;

TForm8::TForm8(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Пароль"));
    setFixedSize(332, 137);

    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Created first, so the button comes first in the tab order and takes the focus.
    BitBtn1 = new PictureButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(214, 46, 90, 39);
    // No default button: Enter in the entry checks nothing.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    LabeledEdit1 = new LabeledEdit(QStringLiteral("Введите пароль"), this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setGeometry(24, 54, 170, 24);
    PasswordMask::apply(LabeledEdit1);
    setTabOrder(BitBtn1, LabeledEdit1);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm8::BitBtn1Click);
}

TForm8::~TForm8()
{
    if (Form8 == this)
        Form8 = nullptr;
}

// The entry keeps its text, also after an unlock, as the next showing shows.
void TForm8::BitBtn1Click()
{
    if (Form2->unlockEditMode(LabeledEdit1->text()))
        close();
}
