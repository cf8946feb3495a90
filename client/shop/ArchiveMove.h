#pragma once
// Moves every current order line, of every client, into the archive through
// the scratch statement. The copy and the delete run in one transaction that
// holds the write lock from its start (or, on a server, in one statement that
// copies exactly the lines it deletes), and both select the lines present when
// it began: a line is never lost, nor archived twice, whatever another
// workstation does meanwhile. The archive's date comes from the database.
#include <QVariant>

class Dataset;

class ArchiveMove {
public:
    explicit ArchiveMove(Dataset* scratch) : m_scratch(scratch) {}

    // Returns how many lines moved. Throws DatabaseError; then nothing has moved.
    int run();

private:
    QVariant lastLine() const;
    void deleteCopied(const QString& deleteLine, int copied);

    Dataset* m_scratch;
};
