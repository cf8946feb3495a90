/*
 * Drives a dataset from a row of tool buttons. A click runs BtnClick() inside an error guard and
 * then works out again which buttons are enabled; the link's signals trigger the same step when
 * the dataset changes elsewhere. A button's flag bit, its place in m_buttons and its entry in
 * buttonInfo share one index, so the enum, the table and the glyphs must keep the same order.
 */
#include "DBNavigator.h"

#include "ControlErrors.h"
#include "Dataset.h"
#include "MessageBoxes.h"
#include "NavigatorGlyphs.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <bit>

namespace {
struct ButtonInfo {
    const char* name;
    const char* hint;
};

constexpr ButtonInfo buttonInfo[] = {
    {"First", "First record"},  {"Prior", "Prior record"},   {"Next", "Next record"},
    {"Last", "Last record"},    {"Insert", "Insert record"}, {"Delete", "Delete record"},
    {"Edit", "Edit record"},    {"Post", "Post edit"},       {"Cancel", "Cancel edit"},
    {"Refresh", "Refresh data"},
};
}

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    m_visible = Buttons(First | Prior | Next | Last | Insert | Delete | Edit | Post | Cancel | Refresh);
    // Must come before any updateButtons() call, which dereferences every entry of m_buttons.
    buildButtons();
    connect(&m_link, &DataLink::dataSetChanged, this, &DBNavigator::updateButtons);
    connect(&m_link, &DataLink::activeChanged, this, &DBNavigator::updateButtons);
    connect(&m_link, &DataLink::rowsReset, this, &DBNavigator::updateButtons);
    connect(&m_link, &DataLink::currentChanged, this, &DBNavigator::updateButtons);
    connect(&m_link, &DataLink::stateChanged, this, &DBNavigator::updateButtons);
    updateButtons();
}

int DBNavigator::indexOf(Button b)
{
    // The flag's bit number is the index: Delete = 0x020 has five trailing zeros and gives 5.
    // Needs exactly one flag; 0 would give 32, past the end of the array.
    return std::countr_zero(unsigned(b));
}

void DBNavigator::buildButtons()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < buttonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(buttonInfo[i].name));
        b->setToolTip(QLatin1String(buttonInfo[i].hint));
        b->setAccessibleName(QLatin1String(buttonInfo[i].hint));
        b->setIcon(NavigatorGlyphs::icon(i));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Without a focus policy, a click leaves the keyboard focus in the control being edited.
        b->setFocusPolicy(Qt::NoFocus);
        const Button which = buttonAt(i);
        // A press is called by Qt: its error ends here, in the error box.
        connect(b, &QToolButton::clicked, this, [this, which] {
            ControlErrors::guard(this, [this, which] { BtnClick(which); });
            // Runs after a failed action too, since guard() reports the exception and returns.
            updateButtons();
        });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    setVisibleButtons(m_visible);
}

void DBNavigator::setDataSource(DataSource* source)
{
    m_link.setDataSource(source);
}

void DBNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (int i = 0; i < buttonCount; ++i)
        m_buttons[i]->setVisible(buttons.testFlag(buttonAt(i)));
}

QToolButton* DBNavigator::button(Button b) const
{
    return m_buttons[indexOf(b)];
}

bool DBNavigator::canPerform(Button b) const
{
    if (!m_link.active())
        return false;
    const Dataset* ds = m_link.dataSet();
    const bool editing = ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert;
    const bool hasRows = ds->recordCount() > 0;
    const int row = ds->recNo();
    switch (b) {
    case First:
    case Prior:
        return row > 0;
    case Next:
    case Last:
        // Rows count from 0: with 5 records, row 3 passes as 3 < 4, while row 4, the last, does
        // not.
        return hasRows && row < ds->recordCount() - 1;
    case Insert:
        return ds->canModify();
    case Delete:
        return ds->canModify() && hasRows;
    case Edit:
        // hasRows is not asked for, so unlike Delete this stays enabled on an empty dataset.
        return ds->canModify() && !editing;
    case Post:
    case Cancel:
        return ds->canModify() && editing;
    case Refresh:
        return true;
    }
    return false;
}

void DBNavigator::updateButtons()
{
    for (int i = 0; i < buttonCount; ++i)
        m_buttons[i]->setEnabled(canPerform(buttonAt(i)));
}

// Does not consult canPerform(), so a direct call reaches the dataset even when the button is
// disabled. Exceptions pass to the caller; the guard is in the click handler.
void DBNavigator::BtnClick(Button button)
{
    if (!m_link.active())
        return;
    Dataset* ds = m_link.dataSet();
    switch (button) {
    case First: ds->first(); break;
    case Prior: ds->prior(); break;
    case Next: ds->next(); break;
    case Last: ds->last(); break;
    case Insert: ds->insert(); break;
    case Delete: deleteWithConfirmation(); break;
    case Edit: ds->edit(); break;
    case Post: ds->post(); break;
    case Cancel: ds->cancel(); break;
    case Refresh: ds->refresh(); break;
    }
}

// Called only from BtnClick(), which has checked that the link is active, so dataSet() is used
// without a test.
void DBNavigator::deleteWithConfirmation()
{
    Dataset* ds = m_link.dataSet();
    // With nothing to delete the dataset itself says so; asking first would be a lie.
    if (ds->recordCount() > 0 && m_confirmDelete && !MessageBoxes::confirmDelete(this))
        return;
    ds->deleteRecord();
}
