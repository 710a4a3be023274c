#pragma once
// Where the windows remember what is their own (not the port settings): the registry key's
// "Window" subkey on Windows, window.ini in the settings folder elsewhere.

#include "StandardFolders.h"

#include <QFileDialog>
#include <QFileInfo>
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

// A file dialog starts in the folder remembered under `key`, when that folder is still there.
inline void startInRememberedFolder(QFileDialog &dialog, const QString &key)
{
    const QString folder = windowSettings().value(key).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        dialog.setDirectory(folder);
    }
}

// Remembers, across runs, the folder of `path` under `key`.
inline void rememberFolderOf(const QString &key, const QString &path)
{
    windowSettings().setValue(key, QFileInfo(path).absolutePath());
}
