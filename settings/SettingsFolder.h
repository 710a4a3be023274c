#pragma once

#include <QString>

namespace ostra {

// Where the program keeps its settings file and the Com links on a system without a registry:
// $XDG_CONFIG_HOME/Velmo/Ostra12, or ~/.config/Velmo/Ostra12 when XDG_CONFIG_HOME is unset.
QString settingsFolder();

} // namespace ostra
