#include "PortSetup.h"
#include <QCoreApplication>

#include "LineSettings.h"

namespace ostra {
namespace {

constexpr qint16 kFallbackPort = 1;
constexpr qint32 kFallbackRate = 9600;

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// "Port" as the control takes it: a number, cut to 16 bits, from kFirstPort to kLastPort.
std::optional<qint16> storedPort(const QVariant &port)
{
    if (!isInteger(port)) {
        return std::nullopt;
    }
    const auto number = static_cast<qint16>(port.toLongLong());
    return CommControl::acceptsPort(number) ? std::optional<qint16>(number) : std::nullopt;
}

// "Baud" as the control takes it: a string holding a rate. A missing value reads as "", which
// holds none.
std::optional<qint32> storedRate(const QVariant &baud)
{
    if (baud.isValid() && baud.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return parseRate(baud.toString()).value;
}

} // namespace

Outcome<void> loadPortSettings(CommControl &com, PortSettingsStore &store)
{
    const PortSettingsStore::Values stored = store.read();
    if (stored.keyExists) {
        com.setCommPort(storedPort(stored.port).value_or(kFallbackPort));
        com.setLineSettings(
            com.lineSettings().withRate(storedRate(stored.baud).value_or(kFallbackRate)));
    }
    return storeSettingsAndOpenPort(com, store);
}

Outcome<void> storeSettingsAndOpenPort(CommControl &com, PortSettingsStore &store)
{
    // The registry practically never refuses this write, but a settings file can; the operator
    // still needs the port.
    Outcome<void> stored;
    try {
        store.write(com.CommPort(), QString::number(com.lineSettings().baudRate));
    } catch (const Error &e) {
        stored = Outcome<void>::failed(e.message());
    }
    com.setPortOpen(true);
    return stored;
}

PortChoiceRefusal applyPortChoice(CommControl &com, int port, const QString &rateText)
{
    if (com.PortOpen()) {
        com.setPortOpen(false);
    }
    PortChoiceRefusal refusal;
    if (!CommControl::acceptsPort(port)) {
        refusal.port = port == 0 ? QCoreApplication::translate("PortSetup", "no port chosen")
                                 : QCoreApplication::translate("PortSetup", "ports run from %1")
                                       .arg(portRangeText());
        return refusal;
    }
    com.setCommPort(static_cast<qint16>(port));
    const Outcome<qint32> rate = parseRate(rateText);
    if (rate) {
        com.setLineSettings(com.lineSettings().withRate(*rate));
    }
    refusal.rate = rate.problem;
    return refusal;
}

} // namespace ostra
