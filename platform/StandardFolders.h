#pragma once
// Where the program keeps its files, on each system. Each is the Velmo/Ostra12 folder of:
//   settings  Linux: $XDG_CONFIG_HOME (~/.config); the Com links live there too. Windows: the
//             settings are the registry key HKEY_CURRENT_USER\Software\Velmo\Ostra12.
//   state     the journal of unsaved lines. Linux: $XDG_STATE_HOME (~/.local/state);
//             Windows: %LOCALAPPDATA%.
//   data      the archive. Linux: $XDG_DATA_HOME (~/.local/share); Windows: %LOCALAPPDATA%.

#include <QString>

namespace ostra {

QString settingsFolder();
QString stateFolder();
QString dataFolder();

} // namespace ostra
