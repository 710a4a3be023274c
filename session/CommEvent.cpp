/*
 * Sorts one OnComm event by the control's current event code: a received byte is taken with
 * Input() and given to the framing, while another code becomes a line error text and leaves
 * Input() alone.
 */
#include "CommEvent.h"

#include <QCoreApplication>

namespace ostra {
namespace {

QString describeLineError(qint16 event)
{
    switch (event) {
    case kCommEventBreak:
        return QCoreApplication::translate("CommEvent", "line: break received");
    case kCommEventFraming:
        return QCoreApplication::translate("CommEvent", "line: framing error");
    case kCommEventOverrun:
        return QCoreApplication::translate("CommEvent", "line: overrun, bytes were lost");
    case kCommEventParity:
        return QCoreApplication::translate("CommEvent", "line: parity error");
    default:
        return QString(); // a lost device is told by CommControl::deviceLost
    }
}

} // namespace

CommEventResult receiveCommEvent(CommControl &com, ReceivePath &path)
{
    const qint16 event = com.CommEvent();
    if (event != kCommEventReceive) {
        return {false, describeLineError(event)};
    }
    // The view handed to receive() points into this array, which must live until that call
    // returns.
    const QByteArray read = com.Input();
    return {path.receive(std::string_view(read.constData(), size_t(read.size()))), QString()};
}

} // namespace ostra
