// Fuzzes the settings text parser: any text is accepted or refused with Error, and an
// accepted text keeps its meaning when written out again.

#include "Error.h"
#include "LineSettings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ostra::LineSettings settings;
    try {
        settings = ostra::LineSettings::fromText(text);
    } catch (const ostra::Error &) {
        return 0;
    }
    if (settings.baudRate < ostra::kMinBaudRate || settings.baudRate > ostra::kMaxBaudRate ||
        text.section(QLatin1Char(','), 0, 0).toLongLong() != settings.baudRate) {
        std::abort();
    }
    // Written out and read again, the settings are the same.
    const ostra::LineSettings again = ostra::LineSettings::fromText(settings.toText());
    if (again.baudRate != settings.baudRate || again.parity != settings.parity ||
        again.dataBits != settings.dataBits || again.stopBits != settings.stopBits) {
        std::abort();
    }
    return 0;
}
