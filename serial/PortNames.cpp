#include "PortNames.h"

#include <QDir>
#include <QFileInfo>

namespace ostra {

QString portLabel(int port) { return QStringLiteral("Com%1").arg(port); }

QString portLinkPath(int port) { return settingsFolder() + QStringLiteral("/com%1").arg(port); }

QString portDevice(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    const QFileInfo link(portLinkPath(port));
    if (link.isSymLink() || link.exists()) {
        return link.filePath();
    }
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

} // namespace ostra
