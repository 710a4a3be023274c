// Fuzzes the settings.reg reader: any file is read or refused without harm, and whatever is read
// is written back so that it reads the same again.

#include "RegistryExport.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    in.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    if (!ostra::readRegistryExport(in, map)) {
        return 0;
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!ostra::writeRegistryExport(out, map)) {
        return 0; // a map our writer cannot place is refused, not written wrong
    }
    QBuffer again;
    again.setData(out.data());
    again.open(QIODevice::ReadOnly);
    QSettings::SettingsMap reread;
    if (!ostra::readRegistryExport(again, reread) || reread != map) {
        std::abort();
    }
    return 0;
}
