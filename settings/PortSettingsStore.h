#pragma once
// The remembered port settings: the registry key Software\Velmo\Ostra12 of the current user, with
// "Port" (a dword, the port number) and "Baud" (a string, the rate). On Windows that is the
// registry itself; elsewhere a registry-export file, settings.reg in the settings folder.

#include "Error.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace ostra {

inline constexpr const char *kRegistryKey = "HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12";
inline constexpr const char *kPortValue = "Port";
inline constexpr const char *kBaudValue = "Baud";
// The desk's name in the central archive, the central archive's connection and the file of the
// certificate authority its server's certificate is checked against (strings; absent: none).
inline constexpr const char *kDeskValue = "Desk";
inline constexpr const char *kCentralValue = "CentralArchive";
inline constexpr const char *kCentralCaValue = "CentralArchiveCA";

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
        QVariant desk;
        QVariant central;
        QVariant centralCa;
        // The desk's name: as set, or the PC's host name.
        QString deskName() const;
    };
    Values read() const;

    // Writes "Port" as a dword and "Baud" as a string, creating the key, keeping whatever else
    // the store holds. The file is replaced whole or not at all. Throws Error.
    void write(qint16 port, const QString &baud);
    // Writes the desk's name and the central archive's connection and CA file the same way (an
    // empty text removes the value).
    void writeCentral(const QString &desk, const QString &connection, const QString &caFile);

private:
    // Makes the file writable (keeping an unreadable one aside) and writes the values; throws
    // Error (`failure`, %1 the store's place) unless they read back.
    void writeValues(const QList<std::pair<const char *, QVariant>> &values,
                     const QString &failure);
    QString m_filePath; // empty: the native registry
};

} // namespace ostra
