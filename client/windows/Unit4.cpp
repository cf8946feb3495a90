/*
 * Collects a new client or a new car and stores it through the insert statements kept in
 * DataModule3. Two panels share the same place in the window and one is shown at a time: the
 * client panel first, then the car panel if the clerk wishes to go on. Both add buttons take the
 * same path: required fields, then the questions about repeated or doubtful data, then the
 * parameters and the insert, then cleared edits. A refusal along the way returns early and leaves
 * the edits as typed.
 */
#include "Unit4.h"

#include "BackgroundImage.h"
#include "DBGrid.h"
#include "DBText.h"
#include "DuplicateCheck.h"
#include "LabeledEdit.h"
#include "MessageBoxes.h"
#include "PictureButton.h"
#include "ShopStatements.h"
#include "Unit3.h"
#include "VinCheck.h"

#include <QGroupBox>
#include <QLabel>

TForm4* Form4 = nullptr;

namespace {
// Autofill makes the panel paint its Window colour, white here, so the form's background picture
// does not show through behind the edits.
QGroupBox* whitePanel(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setAutoFillBackground(true);
    QPalette white = box->palette();
    white.setColor(QPalette::Window, Qt::white);
    box->setPalette(white);
    return box;
}

LabeledEdit* edit(QWidget* parent, const char* name, const QString& label, QRect geometry)
{
    auto* e = new LabeledEdit(label, parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(geometry);
    return e;
}

// A push button in a dialog is auto-default unless told otherwise, and Enter in an edit would then
// press it and start an insert.
PictureButton* addButton(QWidget* parent, const char* name, QRect geometry)
{
    auto* b = new PictureButton(QStringLiteral("Добавить"), parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

// The text as typed; an empty edit gives an empty text, which binds as '' and never as null.
QString typed(const LabeledEdit* e)
{
    const QString text = e->text();
    return text.isNull() ? QStringLiteral("") : text;
}

// Shows each required field's message in order; true when all are filled.
bool requireFilled(std::initializer_list<std::pair<const LabeledEdit*, QString>> fields, QWidget* parent)
{
    // There is no early exit, so with both the surname and the phone empty the clerk sees two
    // messages before the single false.
    bool filled = true;
    for (const auto& [e, message] : fields)
        if (e->text().isEmpty()) {
            MessageBoxes::showMessage(message, parent);
            filled = false;
        }
    return filled;
}
}

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Добавить клиента"));
    setFixedSize(563, 473);
    Image1 = new BackgroundImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    buildClientPanel();
    buildCarPanel();
    // Both panels start at (10, 10) with the same width, so one must be hidden; the dialog begins
    // with the client.
    GroupBox1->hide();
}

// The global is cleared only when it points to this very dialog, so destroying another instance
// does not lose the current one.
TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

// The starred captions mark the fields that BitBtn2Click insists on; keep the two in step.
void TForm4::buildClientPanel()
{
    GroupBox2 = whitePanel(this, "GroupBox2", QStringLiteral("Данные клиента"), QRect(10, 10, 543, 150));
    LabeledEdit1 = edit(GroupBox2, "LabeledEdit1", QStringLiteral("Имя"), QRect(12, 52, 122, 24));
    LabeledEdit2 = edit(GroupBox2, "LabeledEdit2", QStringLiteral("Фамилия*"), QRect(144, 52, 122, 24));
    LabeledEdit3 = edit(GroupBox2, "LabeledEdit3", QStringLiteral("Телефон*"), QRect(276, 52, 122, 24));
    LabeledEdit4 = edit(GroupBox2, "LabeledEdit4", QStringLiteral("Доп.телефон"), QRect(408, 52, 122, 24));
    BitBtn2 = addButton(GroupBox2, "BitBtn2", QRect(196, 94, 150, 39));
    connect(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
}

void TForm4::buildCarPanel()
{
    GroupBox1 = whitePanel(this, "GroupBox1", QStringLiteral("Данные машины"), QRect(10, 10, 543, 420));
    DBGrid1 = new DBGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(12, 24, 519, 220);
    Label1 = new QLabel(QStringLiteral("Идентификационный номер клиента:"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 254, 250, 20);
    DBText1 = new DBText(GroupBox1);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setGeometry(266, 254, 120, 20);
    LabeledEdit5 = edit(GroupBox1, "LabeledEdit5", QStringLiteral("Модель*"), QRect(12, 306, 122, 24));
    LabeledEdit6 = edit(GroupBox1, "LabeledEdit6", QStringLiteral("Vin*"), QRect(144, 306, 122, 24));
    LabeledEdit7 = edit(GroupBox1, "LabeledEdit7", QStringLiteral("ДВС"), QRect(276, 306, 122, 24));
    LabeledEdit8 = edit(GroupBox1, "LabeledEdit8", QStringLiteral("КПП"), QRect(408, 306, 122, 24));
    VinMakerLabel = new QLabel(GroupBox1);
    VinMakerLabel->setObjectName(QStringLiteral("VinMakerLabel"));
    VinMakerLabel->setGeometry(144, 332, 260, 18);
    // This runs on clear() as well, so emptying the edit after an insert also brings the maker
    // label up to date.
    connect(LabeledEdit6, &QLineEdit::textChanged, this, [this](const QString& vin) { VinMakerLabel->setText(VinCheck::maker(vin)); });
    BitBtn1 = addButton(GroupBox1, "BitBtn1", QRect(196, 352, 150, 39));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
    // The dialog can be built without the data module and then shows no data. The slots have no
    // such test: they need DataModule3 to exist when a button is pressed.
    if (DataModule3) {
        DBGrid1->setDataSource(DataModule3->DataSource1);
        DBText1->setDataSource(DataModule3->DataSource1);
        DBText1->setDataField(QStringLiteral("Номер"));
    }
}

void TForm4::BitBtn2Click()
{
    if (!requireFilled({{LabeledEdit2, QStringLiteral("Введите фамилию!")}, {LabeledEdit3, QStringLiteral("Введите Номер телефона!")}},
                       this))
        return;
    if (!clientAccepted())
        return;
    Dataset* insert = DataModule3->ADOQuery3;
    // The values line is written on every add, before the parameters are bound, so the insert does
    // not depend on what that line held before.
    insert->setSqlLine(1, ShopStatements::addClientValues());
    insert->setParam(QStringLiteral("Name"), typed(LabeledEdit1));
    insert->setParam(QStringLiteral("lmane"), typed(LabeledEdit2));
    insert->setParam(QStringLiteral("phone"), typed(LabeledEdit3));
    insert->setParam(QStringLiteral("phone2"), typed(LabeledEdit4));
    insert->execute();
    // The client list is read again before the question, so the new client is already in it when
    // the car panel appears. Nothing here moves to the new row, hence the reminder to choose the
    // client.
    DataModule3->ADOQuery1->close();
    DataModule3->ADOQuery1->open();
    if (MessageBoxes::confirm(QStringLiteral("Клиент успешно добавлен! Желаете добавить данные автомобиля?"), this)) {
        GroupBox2->hide();
        GroupBox1->show();
        MessageBoxes::showMessage(QStringLiteral("Не забывайте указывать клиента!"), this);
    } else {
        close();
    }
    // close() returns to this slot, so the edits are cleared after either answer and the next
    // client starts with empty fields.
    for (LabeledEdit* e : {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4})
        e->clear();
}

void TForm4::BitBtn1Click()
{
    if (!requireFilled({{LabeledEdit5, QStringLiteral("Марку и модель авто!")}, {LabeledEdit6, QStringLiteral("Введите VIN автомобиля!")}},
                       this))
        return;
    Dataset* clients = DataModule3->ADOQuery1;
    // A closed list, a list without a current row and a row without a number all end as a null
    // owner, and the one test below covers the three.
    const QVariant owner = clients->active() && clients->recNo() >= 0 ? clients->value(QStringLiteral("Номер")) : QVariant();
    // A car without an owner could never be found again, nor deleted with its client.
    if (owner.isNull()) {
        MessageBoxes::showMessage(QStringLiteral("Не выбран клиент, которому добавляется машина! "
                                                 "Добавьте клиента или выберите его в списке."),
                                  this);
        return;
    }
    // The questions come after the owner test, so the clerk is not asked about a car that could
    // not be stored anyway.
    if (!carAccepted())
        return;
    Dataset* insert = DataModule3->Query1;
    insert->setSqlLine(1, ShopStatements::addCarValues());
    insert->setParam(QStringLiteral("model"), typed(LabeledEdit5));
    insert->setParam(QStringLiteral("vin"), typed(LabeledEdit6));
    insert->setParam(QStringLiteral("dvs"), typed(LabeledEdit7));
    insert->setParam(QStringLiteral("kpp"), typed(LabeledEdit8));
    insert->setParam(QStringLiteral("idcust"), owner);
    insert->execute();
    // The client panel is put back before closing, because this same dialog may be shown again and
    // has to begin with the client.
    GroupBox2->show();
    GroupBox1->hide();
    for (LabeledEdit* e : {LabeledEdit5, LabeledEdit6, LabeledEdit7, LabeledEdit8})
        e->clear();
    close();
}

// The duplicate check returns the question to ask, and an empty text means there is nothing to
// ask: the client is then accepted without a box.
bool TForm4::clientAccepted()
{
    const QString question = DuplicateCheck::forClient(*DataModule3->ADOConnection1, typed(LabeledEdit1), typed(LabeledEdit2),
                                                       typed(LabeledEdit3), typed(LabeledEdit4));
    return question.isEmpty() || MessageBoxes::confirm(question, this);
}

// The form is asked about first: a mistyped VIN is rarely a repeated one.
bool TForm4::carAccepted()
{
    const QString vin = typed(LabeledEdit6);
    // The two checks are independent: a VIN that has problems and also draws the duplicate
    // question needs a yes to both. A no to the first skips the duplicate lookup.
    const QStringList problems = VinCheck::problems(vin);
    if (!problems.isEmpty() && !MessageBoxes::confirm(VinCheck::question(problems), this))
        return false;
    const QString question = DuplicateCheck::forCar(*DataModule3->kolvatur, *DataModule3->ADOConnection1, vin);
    return question.isEmpty() || MessageBoxes::confirm(question, this);
}
