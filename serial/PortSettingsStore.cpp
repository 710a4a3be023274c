/*
 * Reads and writes the port number and rate, either in the native settings at kRegistryKey or in a
 * registry export file. An empty m_filePath selects the native store; openSettings(), keyOf() and
 * location() each branch on it and must agree on that meaning. write() sets both values, then
 * calls read() to check them, and throws SettingsStoreError when neither the status nor the values
 * show success.
 */
#include "PortSettingsStore.h"

#include "PortNames.h"
#include "RegistryExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace ostra {
namespace {

std::unique_ptr<QSettings> openSettings(const QString &filePath)
{
    if (filePath.isEmpty()) {
        return std::make_unique<QSettings>(QString::fromLatin1(kRegistryKey),
                                           QSettings::NativeFormat);
    }
    return std::make_unique<QSettings>(filePath, registryExportFormat());
}

QString keyOf(const QString &filePath, const char *valueName)
{
    if (filePath.isEmpty()) {
        return QString::fromLatin1(valueName); // the native settings are opened at the key
    }
    return registrySettingsKey(QString::fromLatin1(kRegistryKey), QString::fromLatin1(valueName));
}

} // namespace

PortSettingsStore::PortSettingsStore()
{
#ifndef Q_OS_WIN
    // Away from Windows the path is filled in, so the default store is a file; on Windows it stays
    // empty.
    m_filePath = settingsFolder() + QStringLiteral("/settings.reg");
#endif
}

PortSettingsStore::PortSettingsStore(const QString &filePath) : m_filePath(filePath) {}

QString PortSettingsStore::location() const
{
    return m_filePath.isEmpty() ? QString::fromLatin1(kRegistryKey) : m_filePath;
}

PortSettingsStore::Values PortSettingsStore::read() const
{
    Values values;
    const auto settings = openSettings(m_filePath);
    // A store that cannot be opened or parsed gives the default Values; the caller gets no error.
    if (settings->status() != QSettings::NoError) {
        return values;
    }
    // keyExists tells a missing key from a key with missing values: loadPortSettings() leaves the
    // control alone for the first and falls back to its defaults for the second.
    if (m_filePath.isEmpty()) {
        values.keyExists = !settings->allKeys().isEmpty() || !settings->childGroups().isEmpty();
    } else {
        settings->beginGroup(registrySettingsKey(QString::fromLatin1(kRegistryKey), QString())
                                 .chopped(1));
        values.keyExists = !settings->allKeys().isEmpty();
        settings->endGroup();
    }
    values.port = settings->value(keyOf(m_filePath, kPortValue));
    values.baud = settings->value(keyOf(m_filePath, kBaudValue));
    return values;
}

void PortSettingsStore::write(qint16 port, const QString &baud)
{
    if (!m_filePath.isEmpty()) {
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        // A store that cannot be parsed would be replaced by only our two values: keep the old
        // file beside it for the user.
        if (QFile::exists(m_filePath)) {
            QSettings probe(m_filePath, registryExportFormat());
            if (probe.status() == QSettings::FormatError) {
                const QString kept = m_filePath + QStringLiteral(".unreadable");
                // QFile::copy() does not overwrite, so a copy kept earlier has to go first.
                QFile::remove(kept);
                QFile::copy(m_filePath, kept);
            }
        }
    }
    const auto settings = openSettings(m_filePath);
    // The cast through qint32 extends the sign: 3 is stored as 3, while -1 would be 4294967295,
    // which loadPortSettings() cuts back to -1.
    settings->setValue(keyOf(m_filePath, kPortValue), QVariant::fromValue<quint32>(
                                                          static_cast<quint32>(qint32(port))));
    settings->setValue(keyOf(m_filePath, kBaudValue), baud);
    // Without this the write could wait until the object is destroyed, and status() below would
    // not yet tell how it went.
    settings->sync();
    // QSettings keeps the first problem it met, so a store that was unreadable before hides a
    // failed write: read the values back to be sure they are there.
    const Values stored = read();
    const bool written = settings->status() == QSettings::NoError ||
                         (stored.port.toLongLong() == static_cast<quint32>(qint32(port)) &&
                          stored.baud.toString() == baud);
    if (!written) {
        throw SettingsStoreError(QStringLiteral("Cannot save the port settings in %1: access "
                                                "denied")
                                     .arg(location())
                                     .toStdString());
    }
}

} // namespace ostra
