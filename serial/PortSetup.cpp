#include "PortSetup.h"

#include "CommError.h"
#include "LineSettings.h"

namespace ostra {
namespace {

const QString kLineFormat = QStringLiteral(",n,8,1");
const QString kFallbackSettings = QStringLiteral("9600,n,8,1");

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

} // namespace

QString loadPortSettings(CommControl &com, PortSettingsStore &store)
{
    const PortSettingsStore::Values stored = store.read();
    if (stored.keyExists) {
        try {
            if (!isInteger(stored.port)) {
                throw CommError(QStringLiteral("\"Port\" is not a number"));
            }
            com.setCommPort(static_cast<qint16>(stored.port.toLongLong())); // cut to 16 bits
        } catch (const CommError &) {
            com.setCommPort(1);
        }
        try {
            // A missing "Baud" reads as "", which the control rejects as ",n,8,1".
            if (stored.baud.isValid() && stored.baud.typeId() != QMetaType::QString) {
                throw CommError(QStringLiteral("\"Baud\" is not a string"));
            }
            com.setSettings(stored.baud.toString() + kLineFormat);
        } catch (const CommError &) {
            com.setSettings(kFallbackSettings);
        }
    }
    return storeSettingsAndOpenPort(com, store);
}

QString storeSettingsAndOpenPort(CommControl &com, PortSettingsStore &store)
{
    // The registry practically never refuses this write, but a settings file can; the operator
    // still needs the port.
    QString notStored;
    try {
        store.write(com.CommPort(), ratePart(com.Settings()));
    } catch (const SettingsStoreError &e) {
        notStored = QString::fromStdString(e.what());
    }
    com.setPortOpen(true);
    return notStored;
}

void applyPortChoice(CommControl &com, int portIndex, const QString &rateText)
{
    if (com.PortOpen()) {
        com.setPortOpen(false);
    }
    try {
        com.setCommPort(static_cast<qint16>(portIndex + 1));
        com.setSettings(rateText + kLineFormat);
    } catch (const CommError &) {
        // The operator's choice is ignored; the values in force are stored and reopened.
    }
}

int rateListIndex(const QString &settings, int entries)
{
    bool ok = false;
    const qint64 rate = ratePart(settings).toLongLong(&ok);
    if (!ok || rate < 1200) {
        return -1;
    }
    qint64 steps = rate / 1200;
    int index = -1;
    while (steps != 0) { // floor(log2(rate div 1200))
        steps >>= 1;
        ++index;
    }
    return index < entries ? index : -1;
}

} // namespace ostra
