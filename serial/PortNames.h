#pragma once
// Where "Com N" is on this machine.
//
// Windows: COMN. Linux: the link "comN" in the settings folder when there is one (users point it
// at /dev/serial/by-id/... or /dev/ttyUSB0; the simulated device makes one for its
// pseudo-terminal), otherwise /dev/ttyS{N-1}.

#include "SettingsFolder.h"

#include <QString>

namespace ostra {

// "Com3"
QString portLabel(int port);

// The device that Com `port` stands for.
QString portDevice(int port);

// Where the "comN" link for Com `port` lives (Linux).
QString portLinkPath(int port);

} // namespace ostra
