// The "Главная" tab's handlers: search and links, edit mode and its panel,
// and the openers of the add and delete dialogs.
#include "Unit2.h"

#include "ClientQuickFilter.h"
#include "ClientSearch.h"
#include "ControlErrors.h"
#include "DBEdit.h"
#include "DBNavigator.h"
#include "EditModeLock.h"
#include "LabeledEdit.h"
#include "MessageBoxes.h"
#include "PasswordMask.h"
#include "PictureButton.h"
#include "PlaceControl.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "VinCheck.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>

namespace {
// The maker beside "Vin" in the narrow edit panel: a long name ends in an
// ellipsis there and shows whole in the tip.
void showMaker(QLabel* label, const QString& maker)
{
    label->setText(label->fontMetrics().elidedText(maker, Qt::ElideRight, label->width()));
    label->setToolTip(maker);
}
}

void TForm2::wireClientsTab()
{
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
    const EditModeLock::Verdict verdict = EditModeLock::checkConfigured(entry);
    if (verdict != EditModeLock::Verdict::Unlocked) {
        MessageBoxes::showMessage(EditModeLock::refusal(verdict), this);
        return false;
    }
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
    if (!panelVinAccepted())
        return;
    DBNavigator1->BtnClick(DBNavigator::Refresh);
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
    Form5->exec();
    Form5->resetToChoice();
}

// ---------------------------------------------------------------- quick find

void TForm2::buildQuickFind()
{
    QuickFindEdit = place<LabeledEdit>(TabSheet1, "QuickFindEdit", QRect(1052, 40, 220, 24), QStringLiteral("Быстрый поиск"));
    // The label stays short: the exit button stands right of it.
    QuickFindEdit->setPlaceholderText(QStringLiteral("Ctrl+F: телефон, фамилия, VIN"));
    QuickFindEdit->setClearButtonEnabled(true);
    QuickFindEdit->setToolTip(QStringLiteral("Часть телефона (от 4 цифр), имени, фамилии или VIN (от 4 знаков)"));
    auto* shortcut = new QShortcut(QKeySequence::Find, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        PageControl1->setCurrentWidget(TabSheet1);
        QuickFindEdit->setFocus(Qt::ShortcutFocusReason);
        QuickFindEdit->selectAll();
    });
}

void TForm2::bindQuickFind(TDataModule3* dm)
{
    // The filter lives as long as the datasets it filters.
    m_quickFind = new ClientQuickFilter(dm->ADOQuery1, dm->Table1, dm);
    connect(QuickFindEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_quickFind)
            ControlErrors::guard(this, [&] { m_quickFind->setText(text); });
    });
    connect(DBEdit6, &QLineEdit::textChanged, this, [this](const QString& vin) { showMaker(VinMakerLabel, VinCheck::maker(vin)); });
    showMaker(VinMakerLabel, VinCheck::maker(DBEdit6->text()));
    connect(dm->Table1, &Dataset::stateChanged, this, [this, cars = dm->Table1](Dataset::State state) {
        // Entering an edit happens before the first typed character lands.
        if (state == Dataset::State::Edit)
            m_vinAtEditStart = cars->value(QStringLiteral("Vin")).toString();
    });
}

// An unchanged VIN is not questioned again: old imports keep theirs without a
// box at every change of the model or gearbox.
bool TForm2::panelVinAccepted()
{
    Dataset* cars = DataModule3->Table1;
    if (!cars->active() || cars->state() == Dataset::State::Browse || cars->fieldIndex(QStringLiteral("Vin")) < 0)
        return true;
    const QString vin = cars->value(QStringLiteral("Vin")).toString();
    if (cars->state() == Dataset::State::Edit && vin == m_vinAtEditStart)
        return true;
    const QStringList problems = VinCheck::problems(vin);
    return problems.isEmpty() || MessageBoxes::confirm(VinCheck::question(problems), this);
}
