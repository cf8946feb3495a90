#pragma once
// The clerk's own view of the windows: the column widths dragged in each
// grid. Kept in ViewState.ini beside Kolvatur.ini, not in it: the shop's
// configuration is written by its administrator and copied between
// workstations, a clerk's widths are not.
#include <QHash>
#include <QSettings>
#include <QString>
#include <memory>

class ViewState {
public:
    // <config folder>/Kolvatur/ViewState.ini (XDG_CONFIG_HOME moves it).
    static QString defaultPath();

    explicit ViewState(const QString& path = defaultPath());

    // The widths in pixels kept for a grid ("Form2/DBGrid6"), by field name.
    // A value that is no positive whole number (a hand-edited file) is left
    // out: that column follows the grid's own sizing.
    QHash<QString, int> columnWidths(const QString& grid) const;
    // Written to the file once control returns to the event loop, and when
    // the object goes.
    void setColumnWidth(const QString& grid, const QString& field, int width);

private:
    std::unique_ptr<QSettings> m_settings;
};
