#pragma once
// The throwaway clusters of clusters.sh, from a test: each command run to its
// end, its output kept for the failure message.
#include <QProcess>
#include <QString>
#include <QStringList>

struct ClusterScript {
    // Empty when the command succeeded; otherwise what it printed.
    static QString run(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("sh"), QStringList{QStringLiteral(CLUSTERS_SCRIPT)} + args);
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return QStringLiteral("clusters.sh %1 did not finish").arg(args.join(QLatin1Char(' ')));
        }
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return {};
        return QStringLiteral("clusters.sh %1: %2").arg(args.join(QLatin1Char(' ')), said.isEmpty() ? QStringLiteral("failed") : said);
    }
};
