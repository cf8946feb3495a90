#pragma once
// Whether a program has the stores open, for a restore that would replace
// them. Every program that writes the stores (Kolvatur, kolvatur-admin's
// init, init-demo, import-cars) holds a shared lock on a file beside the
// shop store (<store>.inuse); a restore holds it exclusively while it works.
// Neither waits: each is refused while the other is held. The system drops a
// lock with its process, however the process ends, so a crash leaves none
// behind. A store on a server has no file: it is checked there by its sessions.
#include "Connection.h"

class StoreInUse {
public:
    enum class Mode { Shared, Exclusive };
    // Throws DatabaseError naming `source` when the store is held the other
    // way, and a shared holder also while a restore's switch of the two
    // stores was left half done (see switchRecord). A mark another login
    // made is locked through a read-only handle; only a mark that cannot be
    // made at all (a read-only folder, where no store could be written or
    // restored either) is skipped.
    StoreInUse(const QString& source, const ConnectionParams& store, Mode mode);
    ~StoreInUse();
    StoreInUse(const StoreInUse&) = delete;
    StoreInUse& operator=(const StoreInUse&) = delete;

    static QString markFile(const QString& storeFile);
    // Written by a restore before it switches the stores and removed once
    // both are switched: while it exists the stores may come from two times.
    static QString switchRecord(const QString& storeFile);

private:
    int m_fd = -1;
};
