#pragma once
// Words for a file write that found its disk full: the administrator and the
// clerk are told which disk ran out, not only the system's "No space left".
#include <QString>

class QFileDevice;

namespace DiskSpace {
// True when the last operation on `file` failed for want of room (a full
// disk, or the login's quota used up).
bool ranOut(const QFileDevice& file);
// "The disk holding <folder> is full", for a file in `folder`.
QString full(const QString& folder);
}
