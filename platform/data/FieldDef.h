#pragma once
// Description of one field of a dataset: its name, kind, size and how it maps
// back to a base-table column when rows are written.
#include <QString>

enum class FieldType { Integer, Float, Text };

struct FieldDef {
    QString name;             // as the statement names it (may be a Cyrillic alias)
    FieldType type = FieldType::Text;
    int size = 0;             // maximum characters for text fields; 0 = no limit
    int displayWidth = 0;     // grid column width in characters; 0 = from size/name
    bool readOnly = false;    // never written back (computed, identity)
    bool hidden = false;      // surrogate keys: present for writing, absent from grids
    QString baseColumn;       // column of the update table; empty = not writable
};
