#pragma once
// Data-aware navigator: a row of buttons (any subset of first, prior, next,
// last, insert, delete, edit, post, cancel, refresh) acting on a data source's
// dataset, each enabled only when its action can apply.
#include "DataLink.h"

#include <QFlags>
#include <QWidget>
#include <array>

class QToolButton;

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x001,
        Prior = 0x002,
        Next = 0x004,
        Last = 0x008,
        Insert = 0x010,
        Delete = 0x020,
        Edit = 0x040,
        Post = 0x080,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_ENUM(Button)
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_link.dataSource(); }
    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    // Asks "Delete record?" before deleting; on unless switched off.
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    bool confirmDelete() const { return m_confirmDelete; }

    // Does what the button does, whether it is shown or not; nothing on a
    // closed dataset.
    void BtnClick(Button button);
    QToolButton* button(Button button) const;

private:
    static constexpr int buttonCount = 10;
    static Button buttonAt(int i) { return Button(1 << i); }
    static int indexOf(Button b);

    void buildButtons();
    void updateButtons();
    bool canPerform(Button b) const;
    void deleteWithConfirmation();

    DataLink m_link;
    std::array<QToolButton*, buttonCount> m_buttons{};
    Buttons m_visible;
    bool m_confirmDelete = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DBNavigator::Buttons)
