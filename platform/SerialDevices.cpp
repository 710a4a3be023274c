/*
 * Turns a port number into a device name and tells whether that name leads anywhere at present.
 */
#include "SerialDevices.h"

#include "StandardFolders.h"

#include <QFileInfo>

namespace ostra {

QString portLinkPath(int port)
{
    return settingsFolder() + QStringLiteral("/com%1").arg(port);
}

QString portDevice(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    const QFileInfo link(portLinkPath(port));
    // exists() is false for a link whose target is gone; isSymLink() keeps such a link chosen over
    // the ttyS fallback.
    if (link.isSymLink() || link.exists()) {
        return link.filePath();
    }
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

bool deviceIsPresent(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return true;
#else
    return !QFileInfo(device).canonicalFilePath().isEmpty();
#endif
}

} // namespace ostra
