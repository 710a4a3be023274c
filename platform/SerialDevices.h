#pragma once
// What the device behind "Com N" is called on each system.
//
// Windows: COMN. Linux: the link "comN" in the settings folder when there is one (users point it
// at /dev/serial/by-id/... or /dev/ttyUSB0; the simulated device makes one for its
// pseudo-terminal), otherwise /dev/ttyS{N-1}.

#include <QString>

namespace ostra {

// The device that Com `port` stands for.
QString portDevice(int port);

// Where the "comN" link for Com `port` lives (Linux).
QString portLinkPath(int port);

// Whether `device` leads to something now (on Linux: a link that points somewhere that exists).
// Windows opens COM names without looking first: true there.
bool deviceIsPresent(const QString &device);

} // namespace ostra
