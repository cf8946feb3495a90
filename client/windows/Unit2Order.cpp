// The tab "Оформление заказа": the client list, the current order's lines and
// total, the prepayment, the work order and the move into the archive.
#include "Unit2.h"

#include "ArchiveMove.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DatabaseError.h"
#include "InstallLayout.h"
#include "MessageBoxes.h"
#include "PictureButton.h"
#include "ReportConnection.h"
#include "ReportProject.h"
#include "Settings.h"
#include "Unit10.h"
#include "Unit3.h"

#include <QLineEdit>

namespace {
// Re-reading a dataset: closing and opening it again.
void reread(Dataset* ds)
{
    ds->close();
    ds->open();
}
}

void TForm2::wireOrderTab()
{
    DBGrid8->setToolTip(QStringLiteral("Если в данном поле есть какое либо число, а в списке справа нет никаких записей. "
                                       "То во избежании ошибок вычисления суммы заказов нажмите кнопку \"Удалить\"."));
    BitBtn15->setHint(QStringLiteral("Очистить всю таблицу"));
    connect(BitBtn12, &QPushButton::clicked, this, &TForm2::BitBtn12Click);
    connect(BitBtn14, &QPushButton::clicked, this, &TForm2::BitBtn14Click);
    connect(BitBtn15, &QPushButton::clicked, this, &TForm2::BitBtn15Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TForm2::BitBtn10Click);
}

void TForm2::bindOrderTab(TDataModule3* dm)
{
    DBGrid5->setColumns(GridColumn::forFields({"Name", "Lmane", "Phone", "Phone2"}));
    DBGrid5->setStretchColumn(QStringLiteral("Lmane"));
    RvProject1 = new ReportProject(QStringLiteral("RvProject1"), this);
    // Without a configured work order the default one of this installation serves.
    const QString project = Settings().value(QLatin1String(Settings::ReportProjectFile));
    RvProject1->setProjectFile(project.isEmpty() ? InstallLayout().workOrderTemplate() : project);
    RvDataSetConnection1 = new ReportConnection(QStringLiteral("RvDataSetConnection1"), dm->ADOTable3, this);
    RvDataSetConnection2 = new ReportConnection(QStringLiteral("RvDataSetConnection2"), dm->ADOTable2, this);
    RvDataSetConnection3 = new ReportConnection(QStringLiteral("RvDataSetConnection3"), dm->ADOQuery7, this);
    RvDataSetConnection4 = new ReportConnection(QStringLiteral("RvDataSetConnection4"), dm->ADOTable4, this);
}

// The navigator's post, as if its button were pressed. Its button is off when
// no line is being typed; pressed anyway, the dataset says it has nothing to save.
void TForm2::BitBtn12Click()
{
    const Dataset* lines = DataModule3->DataSource5->dataSet();
    if (lines && lines->active() && lines->state() == Dataset::State::Browse)
        throw DatabaseError(lines->objectName(), QStringLiteral("Dataset not in edit or insert mode"));
    DBNavigator3->BtnClick(DBNavigator::Post);
    reread(DataModule3->ADOQuery7);
}

// Re-reading the lines writes a line still being typed (closing a dataset
// saves its pending change), so the work order shows what the grid showed.
void TForm2::BitBtn14Click()
{
    reread(DataModule3->ADOTable2);
    if (MessageBoxes::confirm(QStringLiteral("Желаете проверить данные экспортируемые в наряд-заказ!?"), this)) {
        Form10->exec();
        return;
    }
    printWorkOrder();
}

void TForm2::printWorkOrder()
{
    reread(DataModule3->ADOQuery7);
    RvProject1->open();
    RvProject1->setParam(QStringLiteral("opl"), Edit1->text());
    RvProject1->close();
    RvProject1->execute();
}

// Clearing throws away the line being typed too: it is one of all the lines
// the clerk asked to delete, and saving it after the delete would keep it.
void TForm2::BitBtn15Click()
{
    if (!MessageBoxes::confirm(QStringLiteral("Желаете удалить все записи таблицы текущих заказов?"), this))
        return;
    DataModule3->ADOTable2->cancel();
    DataModule3->ADOQuery9->execute();
    reread(DataModule3->ADOTable2);
    reread(DataModule3->ADOQuery7);
}

// A line still being typed is saved first, so it moves with the others
// instead of being written back into the emptied order afterwards. A move
// that fails moved nothing: the grid shows the current order again.
void TForm2::BitBtn10Click()
{
    TDataModule3* dm = DataModule3;
    if (dm->ADOTable2->active())
        dm->ADOTable2->postPending();
    dm->DataSource5->setDataSet(dm->ADOQuery5);
    try {
        ArchiveMove(dm->ADOQuery5).run();
    } catch (...) {
        dm->DataSource5->setDataSet(dm->ADOTable2);
        throw;
    }
    dm->ADOTable2->close();
    dm->DataSource5->setDataSet(dm->ADOTable2);
    dm->ADOTable2->open();
    reread(dm->ADOQuery7);
}
