#include "SettingsFolder.h"

#include <QDir>

namespace ostra {

QString settingsFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    // Without HOME the home folder is "/": no "//.config/..." in what the operator reads.
    return QDir::cleanPath(base + QStringLiteral("/Velmo/Ostra12"));
}

} // namespace ostra
