#pragma once
// Where "Com N" is on this machine.
//
// Windows: COMN. Linux: the link "comN" in the settings folder when there is one (users point it
// at /dev/serial/by-id/... or /dev/ttyUSB0; the simulated device makes one for its
// pseudo-terminal), otherwise /dev/ttyS{N-1}.

#include "StandardFolders.h"

#include <QString>

namespace ostra {

// Com ports run from Com1 to Com255.
inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 255;
inline bool isPortNumber(int port)
{
    return port >= kFirstPort && port <= kLastPort;
}
// "Com1 to Com255", for the messages that say so.
QString portRangeText();

// "Com3"
QString portLabel(int port);

// The port a label names: "Com12", "COM12" or "com12" (1 to 255) is 12; anything else is 0.
int portOfLabel(const QString &label);

// The device that Com `port` stands for.
QString portDevice(int port);

// Where the "comN" link for Com `port` lives (Linux).
QString portLinkPath(int port);

// What is there for Com `port`, for a person: the device, where its link points, and what the
// system knows of it (a USB adapter's description, maker and serial number), or that there is
// no such device.
QString describePortDevice(int port);

} // namespace ostra
