/*
 * Builds a fixed-size window with a bar chart fed by ADOQuery2 and a button that closes it. All
 * the work is done in the constructor; afterwards the series draws on the dataset it was given.
 */
#include "Unit6.h"

#include "BackgroundImage.h"
#include "BarSeries.h"
#include "DBChart.h"
#include "PictureButton.h"
#include "Unit3.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Диаграмма"));
    setFixedSize(870, 668);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    DBChart1 = new DBChart(this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    // The fixed size is set above, so width() is already 870 here: (870 - 745) / 2 gives a left
    // edge of 62, rounded down.
    DBChart1->setGeometry((width() - 745) / 2, 16, 745, 545);
    DBChart1->setTitle(QStringLiteral("График заказов"));
    DBChart1->setTitleAlignment(Qt::AlignRight);
    DBChart1->setBackgroundColor(Qt::white);
    DBChart1->setBackWallFilled(false);
    DBChart1->setChart3DPercent(50);
    DBChart1->setHorizOffset(1);
    DBChart1->setZoom(84);
    DBChart1->setSeriesColor(Qt::red);
    BarSeries* series = DBChart1->series();
    series->setValueField(QStringLiteral("Количество"));
    series->setLabelField(QStringLiteral("Дата"));
    // Both field names are set before the dataset is attached. Without a data module the window
    // still opens, with no dataset behind its bars.
    if (DataModule3)
        series->setDataSet(DataModule3->ADOQuery2);

    BitBtn1 = new PictureButton(QStringLiteral("Закрыть"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setHint(QStringLiteral("Закрыть диаграмму"));
    BitBtn1->setGeometry((width() - 140) / 2, 584, 140, 39);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
}

TForm6::~TForm6()
{
    if (Form6 == this)
        Form6 = nullptr;
}

void TForm6::BitBtn1Click() { close(); }
