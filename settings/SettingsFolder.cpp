#include "SettingsFolder.h"

#include <QDir>

namespace ostra {

QString settingsFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Velmo/Ostra12");
}

} // namespace ostra
