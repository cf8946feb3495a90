#pragma once
// One column a grid shows: the field it reads, its title and its width in
// characters (0 = the field's own display width).
#include <QString>

struct GridColumn {
    QString field;
    QString title;  // empty = the field's name
    int width = 0;
};
