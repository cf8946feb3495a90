#pragma once
// The period filter of the archive list and its total. The bounds travel as
// date-and-time values bound to :D1 and :D2, never as text in the user's
// locale, and run from the first moment of the start day to the last moment
// of the end day, so a line archived at any time of the end day is inside.
#include <QDate>
#include <QDateTime>

class Dataset;

class ArchivePeriod {
public:
    ArchivePeriod(QDate start, QDate end) : m_start(start), m_end(end) {}

    QDateTime from() const;
    QDateTime to() const;

    // Writes the where slot to the period with freshly bound bounds, then opens
    // the query; its order slot stays as it was.
    void applyTo(Dataset& query) const;
    // Writes the where slot to no condition and opens the query.
    static void dropFrom(Dataset& query);

    static constexpr int WhereSlot = 2;

private:
    QDate m_start;
    QDate m_end;
};
