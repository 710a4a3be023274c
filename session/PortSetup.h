#pragma once
// Applying, storing and opening the port settings: what the window does at start-up and on
// "Set Port", apart from the window. It deals in port numbers and rates; the lists are the
// window's business.

#include "CommControl.h"
#include "PortSettingsStore.h"

namespace ostra {

// The stored port and rate go to the control; unreadable or rejected values fall back silently to
// port 1 and 9600 baud; a store without the key leaves the control as it is. Then
// storeSettingsAndOpenPort(), whose result it returns.
Outcome<void> loadPortSettings(CommControl &com, PortSettingsStore &store);

// Stores the control's port and rate, then opens the port; a failure to open passes on. A store
// that cannot be written does not keep the port closed: the port opens all the same, and the
// outcome's problem is why the choice will not be remembered.
Outcome<void> storeSettingsAndOpenPort(CommControl &com, PortSettingsStore &store);

// What became of the operator's choice on "Set Port": why a part of it was not taken.
struct PortChoiceRefusal
{
    QString port; // empty when the port was taken
    QString rate; // empty when the rate was taken (or not tried, the port having been refused)
};

// The operator's choice on "Set Port", before storing and opening: closes the port and applies
// the chosen port (0: none) and the rate as typed. A refused port keeps the old port and
// settings; a refused rate keeps the old settings with the new port.
PortChoiceRefusal applyPortChoice(CommControl &com, int port, const QString &rateText);

} // namespace ostra
