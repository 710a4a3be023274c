#include "PortNames.h"

#include <QDir>
#include <QFileInfo>

namespace ostra {

QString settingsFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Velmo/Ostra12");
}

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
