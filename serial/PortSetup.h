#pragma once
// Applying, storing and opening the port settings: what the window does at start-up and on
// "Set Port", apart from the window.

#include "CommControl.h"
#include "PortSettingsStore.h"

namespace ostra {

// The stored port and rate go to the control; unreadable or rejected values fall back silently to
// port 1 and "9600,n,8,1"; a store without the key leaves the control as it is. Then
// storeSettingsAndOpenPort(), whose result it returns.
QString loadPortSettings(CommControl &com, PortSettingsStore &store);

// Stores the control's port and rate, then opens the port; a failure to open passes on. A store
// that cannot be written does not keep the port closed: the port opens all the same, and the
// reason the choice will not be remembered is returned (empty when it was stored).
QString storeSettingsAndOpenPort(CommControl &com, PortSettingsStore &store);

// The operator's choice on "Set Port", before storing and opening: closes the port and applies
// the chosen port (list index + 1; no selection is -1) and rate text. A value the control rejects
// is dropped silently with whatever the step had left: a rejected port keeps the old port and
// settings, a rejected rate keeps the old settings.
void applyPortChoice(CommControl &com, int portIndex, const QString &rateText);

// The rate-list entry for a settings text: the largest of 1200·2^k not above the rate, or -1
// (no entry) below 1200 or past the last of `entries`.
int rateListIndex(const QString &settings, int entries);

} // namespace ostra
