#pragma once
// Whether a program has a store file open, for a restore that would replace
// it. A running Kolvatur holds a shared lock on a file beside its store
// (<store>.inuse); a restore holds it exclusively while it works. Neither
// waits: each is refused while the other is held. The system drops a lock
// with its process, however the process ends, so a crash leaves none behind.
// A store on a server has no file: it is checked there by its sessions.
#include "Connection.h"

class StoreInUse {
public:
    enum class Mode { Shared, Exclusive };
    // Throws DatabaseError naming `source` when the store is held the other
    // way. A shared mark that cannot be made (a read-only folder) is skipped:
    // it only guards against a restore, which could not write there either.
    StoreInUse(const QString& source, const ConnectionParams& store, Mode mode);
    ~StoreInUse();
    StoreInUse(const StoreInUse&) = delete;
    StoreInUse& operator=(const StoreInUse&) = delete;

    static QString markFile(const QString& storeFile);

private:
    int m_fd = -1;
};
