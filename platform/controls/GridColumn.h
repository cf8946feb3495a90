#pragma once
// One column a grid shows: the field it reads, its title and its width in
// characters (0 = the grid sizes it to its title and content).
#include <QList>
#include <QString>
#include <initializer_list>

struct GridColumn {
    QString field;
    QString title;  // empty = the field's name
    int width = 0;

    // Columns for these fields, titled by their names, sized by the grid.
    static QList<GridColumn> forFields(std::initializer_list<const char*> fields)
    {
        QList<GridColumn> out;
        for (const char* field : fields)
            out.append(GridColumn{QString::fromUtf8(field), QString(), 0});
        return out;
    }
};
