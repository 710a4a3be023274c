#pragma once
// The remembered port settings: the registry key Software\Velmo\Ostra12 of the current user, with
// "Port" (a dword, the port number) and "Baud" (a string, the rate). On Windows that is the
// registry itself; elsewhere a registry-export file, settings.reg in the settings folder.

#include "Error.h"

#include <QString>
#include <QVariant>

namespace ostra {

inline constexpr const char *kRegistryKey = "HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12";
inline constexpr const char *kPortValue = "Port";
inline constexpr const char *kBaudValue = "Baud";

class PortSettingsStore
{
public:
    // The default place: the registry, or settings.reg in the settings folder.
    PortSettingsStore();
    // A registry-export file at `filePath`.
    explicit PortSettingsStore(const QString &filePath);

    QString location() const;

    // What is stored, read afresh. Never throws: an unreadable or malformed store reads as absent.
    struct Values
    {
        bool keyExists = false;
        QVariant port; // invalid when missing
        QVariant baud;
    };
    Values read() const;

    // Writes "Port" as a dword and "Baud" as a string, creating the key, keeping whatever else
    // the store holds. The file is replaced whole or not at all. Throws Error.
    void write(qint16 port, const QString &baud);

private:
    QString m_filePath; // empty: the native registry
};

} // namespace ostra
