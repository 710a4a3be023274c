/*
 * Forces an open file's bytes to the disk and explains a failure, taking the file's own error
 * ahead of the system's last one.
 */
#include "DiskSync.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ostra {

bool syncToDisk(QFile &file)
{
    if (!file.flush()) {
        return false;
    }
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

QString lastSystemError() { return qt_error_string(); }

QString whyFailed(const QFile &file)
{
    return file.error() != QFileDevice::NoError ? file.errorString() : lastSystemError();
}

} // namespace ostra
