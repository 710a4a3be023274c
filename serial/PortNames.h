#pragma once
// Com port numbers and labels, and what is behind a port for a person. The device a port stands
// for on each system is platform/SerialDevices.h.

#include "SerialDevices.h"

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

// What is there for Com `port`, for a person: the device, where its link points, and what the
// system knows of it (a USB adapter's description, maker and serial number), or that there is
// no such device.
QString describePortDevice(int port);

} // namespace ostra
