#include "StandardFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace ostra {
namespace {

// The Velmo/Ostra12 folder under $`variable`, or under `home` in the home folder when it is unset.
QString folderUnder(const char *variable, const char *home)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty()) {
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(home);
    }
    // Without HOME the home folder is "/": no "//.config/..." in what the operator reads.
    return QDir::cleanPath(base + QStringLiteral("/Velmo/Ostra12"));
}

#ifdef Q_OS_WIN
QString localAppData()
{
    // GenericDataLocation is %LOCALAPPDATA% on Windows.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Velmo/Ostra12"));
}
#endif

} // namespace

QString settingsFolder()
{
    return folderUnder("XDG_CONFIG_HOME", ".config");
}

QString stateFolder()
{
#ifdef Q_OS_WIN
    return localAppData();
#else
    return folderUnder("XDG_STATE_HOME", ".local/state");
#endif
}

QString dataFolder()
{
#ifdef Q_OS_WIN
    return localAppData();
#else
    return folderUnder("XDG_DATA_HOME", ".local/share");
#endif
}

} // namespace ostra
