#pragma once
// The registry-export file format ("REGEDIT4"), as a QSettings format.
//
// Where there is no registry, the program keeps its key in a file that Windows' registry editor
// imports as it stands:
//
//     REGEDIT4
//
//     [HKEY_CURRENT_USER\Software\Velmo\Ostra12]
//     "Port"=dword:00000001
//     "Baud"="9600"
//
// In QSettings a value is "<key path with / for \>/<value name>". A dword reads as a quint32, a
// string as a QString. Every other kind of value (hex:, hex(2):, ...) reads as a QByteArray of its
// text after "=", continuation lines and all, and is written back exactly so: values this program
// does not understand survive its writes. Characters that QSettings treats specially in key and
// value names are escaped with %XX.

#include <QIODevice>
#include <QSettings>

namespace ostra {

// A larger file is not read; it counts as damaged.
inline constexpr qint64 kMaxRegistryExportSize = 1 << 20;

// Key and value names are matched regardless of case, as in the registry: of two spellings of
// one name the first is kept, and the later value wins, as an import would leave it. A hex(4)
// value, a dword written as bytes, reads as a number.
bool readRegistryExport(QIODevice &device, QSettings::SettingsMap &map);
bool writeRegistryExport(QIODevice &device, const QSettings::SettingsMap &map);

// The QSettings format of the functions above, registered on first use.
QSettings::Format registryExportFormat();

// The QSettings key of a value: registryKeyPath like "HKEY_CURRENT_USER\Software\Velmo\Ostra12".
QString registrySettingsKey(const QString &registryKeyPath, const QString &valueName);

} // namespace ostra
