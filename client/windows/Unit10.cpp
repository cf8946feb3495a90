#include "Unit10.h"

#include "BackgroundImage.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "PictureButton.h"
#include "PlaceControl.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QFont>
#include <QLabel>

TForm10* Form10 = nullptr;

TForm10::TForm10(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Экспорт в наряд-заказ"));
    resize(853, 616);
    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    DBGrid1 = place<DBGrid>(this, "DBGrid1", QRect(16, 16, 821, 330));
    DBGrid1->setReadOnly(true);
    DBNavigator1 = place<DBNavigator>(this, "DBNavigator1", QRect(16, 352, 120, 28));
    DBNavigator1->setVisibleButtons(DBNavigator::Prior | DBNavigator::Next | DBNavigator::Delete | DBNavigator::Refresh);
    if (DataModule3) {
        DBGrid1->setDataSource(DataModule3->DataSource9);
        // Sized to their titles and content, so the price shows beside the description that takes the rest.
        DBGrid1->setColumns(GridColumn::forFields({"name", "lmane", "firm", "number", "description", "Kol", "cena"}));
        DBGrid1->setStretchColumn(QStringLiteral("description"));
        DBNavigator1->setDataSource(DataModule3->DataSource9);
    }

    // The given 641 pixels' width; the height is what the text needs in our font.
    Label1 = place<QLabel>(this, "Label1", QRect(16, 392, 641, 135),
                           QStringLiteral("Если в данном списке есть  имена клиентов не имеющих отношение к данному заказу, "
                                          "выделите  и удалите поочередно все строчки  старого заказа. Для удаления нажмите "
                                          "на кнопку \" - \" под списком. При этом удаляемые данные не будут записаны в архив заказов!"));
    QFont font = Label1->font();
    font.setPixelSize(21);
    Label1->setFont(font);
    Label1->setWordWrap(true);

    BitBtn1 = place<PictureButton>(this, "BitBtn1", QRect(16, 545, 120, 39), QStringLiteral("OK"));
    BitBtn1->setHint(QStringLiteral("Продолжить создание Наряд-заказа"));
    BitBtn2 = place<PictureButton>(this, "BitBtn2", QRect(150, 545, 120, 39), QStringLiteral("Закрыть"));
    BitBtn2->setHint(QStringLiteral("Отменить Наряд-заказ"));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm10::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm10::BitBtn2Click);
}

TForm10::~TForm10()
{
    // Clears the global just for the instance it names, so destroying another TForm10 leaves it
    // valid.
    if (Form10 == this)
        Form10 = nullptr;
}

void TForm10::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TForm10::FormShow()
{
    // Closed first, so that open() reads the rows again.
    DataModule3->ADOQuery8->close();
    DataModule3->ADOQuery8->open();
}

void TForm10::BitBtn1Click() { Form2->printWorkOrder(); }

void TForm10::BitBtn2Click() { close(); }
