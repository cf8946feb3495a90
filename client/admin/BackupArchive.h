#pragma once
// The backup file: a line that names it a Kolvatur backup, a header line in
// JSON (format, backend, when, which payloads and how long each is), the
// payloads, and a SHA-256 of everything before it. It is read only after the
// whole file has been checked, so a damaged or foreign file is refused before
// any store is touched.
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace BackupArchive {
// Called after each step with the steps done and the steps in all.
using Progress = std::function<void(int done, int total)>;

struct Payload {
    QString name;
    qint64 offset = 0;
    qint64 size = 0;
};

struct Contents {
    QJsonObject header;
    std::vector<Payload> payloads;
    // The file as it was checked, kept open: a file put in its place under
    // the same name afterwards is never read.
    std::shared_ptr<QFile> checked;
};

// Writes `header` (format, backend and time added) and the files, each a
// payload under its name. The file appears only when complete, readable by
// its owner alone (it holds the whole customer list). Throws DatabaseError.
void write(const QString& file, QJsonObject header, const QString& backend,
           const std::vector<std::pair<QString, QString>>& payloadFiles);
// The checked contents of a backup of `backend` (a driver name); throws
// DatabaseError saying why the file is refused and that no store was changed.
Contents read(const QString& file, const QString& backend);
// The payload of that name, or a refusal.
const Payload& payload(const Contents& contents, const QString& name, const QString& file);
// Copies one payload out of the checked file to `to`, synced to the disk.
void extract(const Contents& contents, const Payload& payload, const QString& to);
[[noreturn]] void refuse(const QString& file, const QString& why);

class Steps {
public:
    Steps(const Progress& progress, int total) : m_progress(progress), m_total(total) {}
    void next()
    {
        if (m_progress)
            m_progress(++m_done, m_total);
    }

private:
    const Progress& m_progress;
    int m_total;
    int m_done = 0;
};
}
