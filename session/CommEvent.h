#pragma once
// What one OnComm event of the serial control means for the receive path, for every listener
// (the window and ostra12-decode): a received byte goes to the framing; a line error becomes a
// sentence for the operator.

#include "CommControl.h"
#include "ReceivePath.h"

#include <QString>

namespace ostra {

struct CommEventResult
{
    bool blockEnded = false; // the byte ended a block: decodeEndedBlock() is due
    QString lineError;       // e.g. "line: parity error"; empty for a received byte
};

CommEventResult receiveCommEvent(CommControl &com, ReceivePath &path);

} // namespace ostra
