/*
 * Deletes a car, or a client together with the client's cars, by pressing the navigators' delete
 * from code. The dialog has two stages: a choice button hides the choice, grows the window and
 * shows the lists with one matching delete button, and resetToChoice goes back. DataSource1 feeds
 * the client controls and DataSource2 the car controls. Deleting a client empties its cars first
 * and stops as soon as one of them stays.
 */
#include "Unit5.h"

#include "BackgroundImage.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DBText.h"
#include "MessageBoxes.h"
#include "PictureButton.h"
#include "PlaceControl.h"
#include "Unit3.h"

#include <QGroupBox>
#include <QLabel>

TForm5* Form5 = nullptr;

namespace {
PictureButton* button(QWidget* parent, const char* name, const QString& word, const QString& hint, QRect geometry)
{
    auto* b = place<PictureButton>(parent, name, geometry, word);
    b->setHint(hint);
    b->setAutoDefault(false);
    return b;
}

// Shared by the choice button and the final button of the same action, so the two hints cannot
// drift apart.
const QString clientHint = QStringLiteral("Удалить клиента и все его данные");
const QString carHint = QStringLiteral("Удалить выбранную машину у клиента");

// A null converts to 0, so without the null tests two missing owners would compare as equal.
// Comparing as numbers lets a text "7" match an integer 7.
bool sameOwner(const QVariant& carOwner, const QVariant& client)
{
    return !carOwner.isNull() && !client.isNull() && carOwner.toLongLong() == client.toLongLong();
}

// The first car of the client among the cars shown; -1 if none. With the link
// off every car is shown, and only this client's own may be chosen.
int firstCarOf(const Dataset& cars, const QVariant& client)
{
    // The field is looked up by name once and the rows are then read by index. With owners 3, 7, 7
    // and client 7 the result is row 1.
    const int owner = cars.fieldIndex(QStringLiteral("IdCust"));
    if (!cars.active() || owner < 0)
        return -1;
    for (int row = 0; row < cars.recordCount(); ++row)
        if (sameOwner(cars.value(row, owner), client))
            return row;
    return -1;
}

// Each match adds 1, as true counts as 1: owners 3, 7, 7 with client 7 give 2. A closed table or a
// missing field gives 0.
int carCountOf(const Dataset& cars, const QVariant& client)
{
    const int owner = cars.fieldIndex(QStringLiteral("IdCust"));
    int count = 0;
    if (cars.active() && owner >= 0)
        for (int row = 0; row < cars.recordCount(); ++row)
            count += sameOwner(cars.value(row, owner), client);
    return count;
}
}

TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Удаление"));
    setFixedSize(Width, FirstHeight);
    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    GroupBox1 = place<QGroupBox>(this, "GroupBox1", QRect(64, 16, 320, 132), QStringLiteral("Что вы желаете удалить?"));
    GroupBox1->setAutoFillBackground(true);
    QPalette white = GroupBox1->palette();
    white.setColor(QPalette::Window, Qt::white);
    GroupBox1->setPalette(white);
    BitBtn1 = button(GroupBox1, "BitBtn1", QStringLiteral("Удалить клиента"), clientHint, QRect(40, 30, 240, 39));
    BitBtn2 = button(GroupBox1, "BitBtn2", QStringLiteral("Удалить авто"), carHint, QRect(40, 80, 240, 39));

    DBNavigator1 = place<DBNavigator>(this, "DBNavigator1", QRect(239, 10, 200, 28));
    // Delete is left out of this bar, so the clerk deletes a client through BitBtn3, which takes
    // the cars first. BitBtn3Click still uses this navigator for the client itself.
    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last
                                    | DBNavigator::Refresh);
    DBGrid1 = place<DBGrid>(this, "DBGrid1", QRect(10, 42, 429, 250));
    Label1 = place<QLabel>(this, "Label1", QRect(10, 304, 110, 22), QStringLiteral("Номер клиента:"));
    DBText1 = place<DBText>(this, "DBText1", QRect(122, 304, 100, 22));
    DBNavigator2 = place<DBNavigator>(this, "DBNavigator2", QRect(319, 300, 120, 28));
    DBNavigator2->setVisibleButtons(DBNavigator::Prior | DBNavigator::Next | DBNavigator::Delete);
    DBGrid2 = place<DBGrid>(this, "DBGrid2", QRect(10, 332, 429, 270));
    DBGrid2->setReadOnly(true);
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("Удалить клиента"), clientHint, QRect(104, 614, 240, 39));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("Удалить авто"), carHint, QRect(104, 662, 240, 39));
    // lists() returns the member pointers, so this loop must stay below the creation of all six
    // widgets.
    for (QWidget* w : lists())
        w->hide();
    BitBtn3->hide();
    BitBtn4->hide();

    connect(BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm5::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm5::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm5::BitBtn4Click);
    bindData();
}

TForm5::~TForm5()
{
    if (Form5 == this)
        Form5 = nullptr;
}

void TForm5::bindData()
{
    if (!DataModule3)
        return;
    DBNavigator1->setDataSource(DataModule3->DataSource1);
    DBGrid1->setDataSource(DataModule3->DataSource1);
    DBGrid1->setColumns({GridColumn{QStringLiteral("Имя"), QString(), 0}, GridColumn{QStringLiteral("Фамилия"), QString(), 0},
                         GridColumn{QStringLiteral("телефон"), QString(), 0}});
    // The number shown is the owner stored in the current car row, not a field of the client list.
    DBText1->setDataSource(DataModule3->DataSource2);
    DBText1->setDataField(QStringLiteral("IdCust"));
    DBNavigator2->setDataSource(DataModule3->DataSource2);
    DBGrid2->setDataSource(DataModule3->DataSource2);
    DBGrid2->setColumns({GridColumn{QStringLiteral("Model"), QString(), 0}, GridColumn{QStringLiteral("Vin"), QString(), 0},
                         GridColumn{QStringLiteral("DVS"), QString(), 0}, GridColumn{QStringLiteral("KPP"), QString(), 0},
                         GridColumn{QStringLiteral("IdCust"), QString(), 0}});
}

// The widgets that appear and vanish together. BitBtn3 and BitBtn4 stay out, because a choice
// shows just one of them.
QList<QWidget*> TForm5::lists() const
{
    return {DBGrid1, DBGrid2, DBNavigator1, DBNavigator2, DBText1, Label1};
}

// Undoes expand and both choices at once, so it need not know which button was pressed. The height
// it sets, 211, differs from the 180 of a newly built dialog.
void TForm5::resetToChoice()
{
    setFixedSize(Width, CompactHeight);
    for (QWidget* w : lists())
        w->hide();
    BitBtn3->hide();
    GroupBox1->show();
    BitBtn4->hide();
}

// A fixed size bars the user from resizing but not the code. The lowest button ends at 662 + 39 =
// 701, which fits into the 720 set here.
void TForm5::expand()
{
    setFixedSize(Width, ExpandedHeight);
    for (QWidget* w : lists())
        w->show();
}

void TForm5::BitBtn1Click()
{
    expand();
    BitBtn3->show();
    GroupBox1->hide();
}

void TForm5::BitBtn2Click()
{
    expand();
    GroupBox1->hide();
    BitBtn4->show();
}

// Each car is asked for in turn, then the client. A declined car ends the whole
// deletion: the client is deleted only when none of its cars is left.
void TForm5::BitBtn3Click()
{
    Dataset* clients = DataModule3->ADOQuery1;
    Dataset* cars = DataModule3->Table1;
    if (clients->active() && clients->recNo() >= 0) {
        // The number is read once, before any deletion, so the whole loop works on the same client
        // even if the datasets change.
        const QVariant client = clients->value(QStringLiteral("Номер"));
        const int carCount = carCountOf(*cars, client);
        // The count taken beforehand bounds the loop: a client with 3 cars gets at most 3 passes.
        // The row is searched again on each pass, because a deletion shifts the rows behind it.
        for (int i = 0; i < carCount; ++i) {
            const int row = firstCarOf(*cars, client);
            if (row < 0)
                break;
            cars->moveTo(row);
            // The navigator's call gives no result here, so the row count tells whether the car
            // went: 5 before and 5 after means it stayed, and the client must stay too.
            const int before = cars->recordCount();
            DBNavigator2->BtnClick(DBNavigator::Delete);
            if (cars->recordCount() == before)
                return;
        }
    }
    // With no client the navigator's delete reports the empty list itself.
    DBNavigator1->BtnClick(DBNavigator::Delete);
}

void TForm5::BitBtn4Click()
{
    // This acts on the row current in the car list; the client list plays no part. The test comes
    // first, so with no current car the clerk gets this message and the navigator is not called.
    const Dataset* cars = DataModule3->Table1;
    if (!cars->active() || cars->recNo() < 0) {
        MessageBoxes::showMessage(QStringLiteral("Нет данных для удаления!"), this);
        return;
    }
    DBNavigator2->BtnClick(DBNavigator::Delete);
}
