#include "DiskSpace.h"

#include <QDir>
#include <QFileDevice>

#include <cerrno>

bool DiskSpace::ranOut(const QFileDevice& file)
{
    // Qt keeps only the system's words of a failed write, not its errno.
    const QString words = file.errorString();
    return file.error() != QFileDevice::NoError && (words == qt_error_string(ENOSPC) || words == qt_error_string(EDQUOT));
}

QString DiskSpace::full(const QString& folder)
{
    return QStringLiteral("The disk holding %1 is full").arg(QDir::toNativeSeparators(QDir(folder).absolutePath()));
}
