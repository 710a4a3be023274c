#pragma once
// Where the windows remember what is their own (not the port settings): the registry key's
// "Window" subkey on Windows, window.ini in the settings folder elsewhere.

#include "StandardFolders.h"

#include <QSettings>

inline QSettings windowSettings()
{
#ifdef Q_OS_WIN
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12\\Window"),
                     QSettings::NativeFormat);
#else
    return QSettings(ostra::settingsFolder() + QStringLiteral("/window.ini"), QSettings::IniFormat);
#endif
}
