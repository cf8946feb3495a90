#include "SettingsWindowPassword.h"

#include "BackgroundImage.h"
#include "LabeledEdit.h"
#include "PasswordMask.h"
#include "PictureButton.h"

SettingsWindowPassword::SettingsWindowPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsWindowPassword"));
    setWindowTitle(QStringLiteral("Пароль"));
    setFixedSize(332, 137);
    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    LabeledEdit1 = new LabeledEdit(QStringLiteral("&Введите пароль"), this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setGeometry(24, 54, 170, 24);
    PasswordMask::apply(LabeledEdit1);
    OkButton = new PictureButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(214, 22, 90, 39);
    OkButton->setDefault(true);
    CancelButton = new PictureButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(214, 72, 90, 39);
    CancelButton->setAutoDefault(false);
    setTabOrder(LabeledEdit1, OkButton);
    setTabOrder(OkButton, CancelButton);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString SettingsWindowPassword::entry() const
{
    return LabeledEdit1->text();
}
