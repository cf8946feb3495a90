// The "Архив заказов" tab's handlers: the period filter and its total, the
// whole period, and the sort order of the archive list.
#include "Unit2.h"

#include "ArchivePeriod.h"
#include "ArchiveSort.h"
#include "DBGrid.h"
#include "PictureButton.h"
#include "Unit3.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QRadioButton>

namespace {
void sortArchive(ArchiveSortKey key, const QCheckBox* descending)
{
    ArchiveSort::applyTo(*DataModule3->ADOQuery2, key, descending->isChecked());
}
}

void TForm2::wireArchiveTab()
{
    // Widths in characters chosen so every column stays clear of the period
    // total, which sits over the top-right corner of the list.
    const std::pair<const char*, int> listColumns[] = {{"фирма", 11},      {"Артикул", 12}, {"Наименование", 24},
                                                       {"Количество", 10}, {"Цена(шт)", 8}, {"Дата", 10}};
    QList<GridColumn> columns;
    for (const auto& [field, width] : listColumns)
        columns.append(GridColumn{QString::fromUtf8(field), QString(), width});
    DBGrid2->setColumns(columns);
    DBGrid7->setGeometry(QRect(DBGrid2->geometry().right() - 160, DBGrid2->y(), 161, 120));
    DBGrid7->setColumns({GridColumn{QStringLiteral("Сумма за промежуток"), QString(), 17}});
    DBGrid7->raise();

    connect(BitBtn16, &QPushButton::clicked, this, &TForm2::BitBtn16Click);
    connect(BitBtn17, &QPushButton::clicked, this, &TForm2::BitBtn17Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);
    // A choice acts only when it becomes selected: a click on the selected one does nothing.
    const std::pair<QRadioButton*, void (TForm2::*)()> choices[] = {{RadioButton6, &TForm2::RadioButton6Click},
                                                                    {RadioButton7, &TForm2::RadioButton7Click},
                                                                    {RadioButton8, &TForm2::RadioButton8Click},
                                                                    {RadioButton9, &TForm2::RadioButton9Click}};
    for (const auto& [button, handler] : choices)
        connect(button, &QRadioButton::toggled, this, [this, handler](bool selected) {
            if (selected)
                (this->*handler)();
        });
}

// ---------------------------------------------------------------- period

// The list first, then its total: when the list fails, the total keeps its
// earlier period.
void TForm2::BitBtn16Click()
{
    const ArchivePeriod period(DateTimePicker1->date(), DateTimePicker2->date());
    period.applyTo(*DataModule3->ADOQuery2);
    period.applyTo(*DataModule3->ADOQuery6);
}

void TForm2::BitBtn17Click()
{
    ArchivePeriod::dropFrom(*DataModule3->ADOQuery2);
    ArchivePeriod::dropFrom(*DataModule3->ADOQuery6);
}

// ---------------------------------------------------------------- sorting

// A change of direction only clears the choices: the list keeps its order
// until a choice is clicked again.
void TForm2::CheckBox1Click()
{
    for (QRadioButton* choice : {RadioButton6, RadioButton7, RadioButton8, RadioButton9}) {
        choice->setAutoExclusive(false);
        choice->setChecked(false);
        choice->setAutoExclusive(true);
    }
}

void TForm2::RadioButton6Click() { sortArchive(ArchiveSortKey::ClientNumber, CheckBox1); }
void TForm2::RadioButton7Click() { sortArchive(ArchiveSortKey::Name, CheckBox1); }
void TForm2::RadioButton8Click() { sortArchive(ArchiveSortKey::Price, CheckBox1); }
void TForm2::RadioButton9Click() { sortArchive(ArchiveSortKey::Date, CheckBox1); }
