/*
 * Reads the last order line once the write transaction has begun and binds it as the limit for the
 * copy. Where the dialect has a separate delete, that runs next under the same limit, and the two
 * counts must agree before the commit.
 */
#include "ArchiveMove.h"

#include "Connection.h"
#include "DataSource.h"
#include "DatabaseError.h"
#include "Dataset.h"
#include "ShopStatements.h"

// A dataset of its own leaves the scratch text alone; the shared connection puts the read inside
// run()'s transaction.
QVariant ArchiveMove::lastLine() const
{
    Dataset probe(m_scratch->objectName(), m_scratch->connection());
    probe.setSql({ShopStatements::lastCurrentOrderLine(m_scratch->connection()->dialect())});
    probe.open();
    return probe.value(0);
}

int ArchiveMove::run()
{
    const Connection& connection = *m_scratch->connection();
    const QString source = m_scratch->objectName();
    const ArchiveMoveText text = ShopStatements::archiveMove(connection.dialect());
    // Every run starts from an empty text, also after one that stopped part-way.
    m_scratch->clearSql();
    m_scratch->clearParams();
    connection.beginWrite(source);
    int copied = 0;
    try {
        m_scratch->setParam(text.lastLineParam, lastLine());
        for (const QString& line : text.copy)
            m_scratch->addSqlLine(line);
        copied = m_scratch->execute();
        // With no delete text, the copy statement removes the lines itself.
        if (!text.deleteLine.isEmpty())
            deleteCopied(text.deleteLine, copied);
        connection.commit(source);
    } catch (...) {
        connection.rollback();
        throw;
    }
    m_scratch->clearSql();
    return copied;
}

void ArchiveMove::deleteCopied(const QString& deleteLine, int copied)
{
    // Only the text is replaced, so the limit bound in run() still applies.
    m_scratch->setSqlLine(0, deleteLine);
    m_scratch->setSqlLine(1, QString());
    m_scratch->setSqlLine(2, QString());
    const int deleted = m_scratch->execute();
    // The throw reaches run()'s rollback, undoing the copy too: 12 copied but 11 deleted moves
    // none.
    if (deleted != copied)
        throw DatabaseError(m_scratch->objectName(), QStringLiteral("%1 lines were copied to the archive but %2 deleted; nothing was moved")
                                                         .arg(copied)
                                                         .arg(deleted));
}
