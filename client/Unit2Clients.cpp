// The "Главная" tab's handlers: search and links, edit mode and its panel,
// and the openers of the add and delete dialogs.
#include "Unit2.h"

#include "ClientSearch.h"
#include "DBNavigator.h"
#include "EditModeLock.h"
#include "LabeledEdit.h"
#include "MessageBoxes.h"
#include "PasswordMask.h"
#include "PictureButton.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"

#include <QGroupBox>
#include <QRadioButton>

void TForm2::wireClientsTab()
{
    // This field takes the password that BitBtn7Click() passes to unlockEditMode().
    PasswordMask::apply(LabeledEdit10);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm2::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm2::BitBtn6Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TForm2::BitBtn7Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm2::BitBtn4Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TForm2::BitBtn9Click);
}

// ---------------------------------------------------------------- search

void TForm2::BitBtn1Click()
{
    // Stays empty when no radio button is checked, so find() is told that no field was chosen
    // instead of being given a default.
    std::optional<ClientSearchField> field;
    if (RadioButton1->isChecked())
        field = ClientSearchField::Name;
    else if (RadioButton2->isChecked())
        field = ClientSearchField::Surname;
    else if (RadioButton3->isChecked())
        field = ClientSearchField::Phone;
    ClientSearch::find(*DataModule3, field, LabeledEdit1->text());
}

void TForm2::BitBtn2Click() { ClientSearch::showAll(*DataModule3); }
void TForm2::BitBtn5Click() { ClientSearch::showFullLists(*DataModule3); }
void TForm2::BitBtn6Click() { ClientSearch::linkTables(*DataModule3); }

// ---------------------------------------------------------------- edit mode

bool TForm2::unlockEditMode(const QString& entry)
{
    // A refusal shows its message and changes nothing on the form, so the user can try again.
    const EditModeLock::Verdict verdict = EditModeLock::checkConfigured(entry);
    if (verdict != EditModeLock::Verdict::Unlocked) {
        MessageBoxes::showMessage(EditModeLock::refusal(verdict), this);
        return false;
    }
    // The add and delete handlers test this flag themselves; the buttons shown below only make the
    // mode visible. The password field and its button go away, as they have done their work.
    EditMode = true;
    GroupBox4->show();
    BitBtn8->show();
    BitBtn9->show();
    BitBtn11->show();
    LabeledEdit10->hide();
    BitBtn7->hide();
    return true;
}

void TForm2::BitBtn7Click() { unlockEditMode(LabeledEdit10->text()); }

// Stores what the panel changed, then reads both lists again; the client
// list keeps the search in force.
void TForm2::BitBtn4Click()
{
    // Comes before the lists are closed, so that the edits are stored by the time the rows are
    // read again.
    DBNavigator1->BtnClick(DBNavigator::Refresh);
    // Closing and opening runs the query again with its text untouched, which is what keeps the
    // search.
    DataModule3->ADOQuery1->close();
    DataModule3->ADOQuery1->open();
    DataModule3->Table1->close();
    DataModule3->Table1->open();
}

// ---------------------------------------------------------------- add and delete

void TForm2::BitBtn8Click()
{
    if (!EditMode)
        return;
    // Both openers share one dialog that keeps its state between showings, so each must set both
    // group boxes.
    Form4->GroupBox1->hide();
    Form4->GroupBox2->show();
    Form4->exec();
}

void TForm2::BitBtn9Click()
{
    if (!EditMode)
        return;
    Form4->GroupBox1->show();
    Form4->GroupBox2->hide();
    Form4->exec();
}

// The reset after the showing prepares the next one.
void TForm2::BitBtn11Click()
{
    if (!EditMode)
        return;
    // exec() returns only after the dialog has closed, so the user does not see the reset.
    Form5->exec();
    Form5->resetToChoice();
}
