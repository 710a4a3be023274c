#include "PortSettingsStore.h"

#include "RegistryExport.h"
#include "StandardFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

#include <algorithm>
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

// The settings key of a value as the store spells it now: names are not case-sensitive in the
// registry, so "port" in a user's file is the "Port" value. Empty when the value is absent.
QString existingKeyOf(const QSettings &settings, const QString &wanted)
{
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        if (key.compare(wanted, Qt::CaseInsensitive) == 0) {
            return key;
        }
    }
    return QString();
}

QString keyOf(const QString &filePath, const char *valueName)
{
    if (filePath.isEmpty()) {
        return QString::fromLatin1(valueName); // the native settings are opened at the key
    }
    return registrySettingsKey(QString::fromLatin1(kRegistryKey), QString::fromLatin1(valueName));
}

QVariant readValue(const QSettings &settings, const QString &filePath, const char *valueName)
{
    const QString key = existingKeyOf(settings, keyOf(filePath, valueName));
    return key.isEmpty() ? QVariant() : settings.value(key);
}

// Writes one value under the name the program gives it, leaving no other spelling of it behind.
void writeValue(QSettings &settings, const QString &filePath, const char *valueName,
                const QVariant &value)
{
    const QString key = keyOf(filePath, valueName);
    for (QString existing = existingKeyOf(settings, key); !existing.isEmpty() && existing != key;
         existing = existingKeyOf(settings, key)) {
        settings.remove(existing);
    }
    settings.setValue(key, value);
}

} // namespace

PortSettingsStore::PortSettingsStore()
{
#ifndef Q_OS_WIN
    m_filePath = settingsFolder() + QStringLiteral("/settings.reg");
#endif
}

PortSettingsStore::PortSettingsStore(const QString &filePath) : m_filePath(filePath) {}

QString PortSettingsStore::location() const
{
    return m_filePath.isEmpty() ? QString::fromLatin1(kRegistryKey) : m_filePath;
}

namespace {

// A FIFO, a device or a folder in the store's place is never opened: reading a FIFO would wait
// for a writer for ever.
bool isRegularOrAbsent(const QString &path)
{
    const QFileInfo info(path);
    return path.isEmpty() || !info.exists() || info.isFile();
}

} // namespace

PortSettingsStore::Values PortSettingsStore::read() const
{
    Values values;
    if (!isRegularOrAbsent(m_filePath)) {
        return values;
    }
    const auto settings = openSettings(m_filePath);
    if (settings->status() != QSettings::NoError) {
        return values;
    }
    if (m_filePath.isEmpty()) {
        values.keyExists = !settings->allKeys().isEmpty() || !settings->childGroups().isEmpty();
    } else {
        const QString keyPath =
            registrySettingsKey(QString::fromLatin1(kRegistryKey), QString()); // ends with "/"
        const QStringList keys = settings->allKeys();
        values.keyExists = std::any_of(keys.cbegin(), keys.cend(), [&](const QString &key) {
            return key.startsWith(keyPath, Qt::CaseInsensitive);
        });
    }
    values.port = readValue(*settings, m_filePath, kPortValue);
    values.baud = readValue(*settings, m_filePath, kBaudValue);
    values.desk = readValue(*settings, m_filePath, kDeskValue);
    values.central = readValue(*settings, m_filePath, kCentralValue);
    values.centralCa = readValue(*settings, m_filePath, kCentralCaValue);
    return values;
}

QString PortSettingsStore::Values::deskName() const
{
    const QString named = desk.toString().trimmed();
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

void PortSettingsStore::write(qint16 port, const QString &baud)
{
    writeValues({{kPortValue, QVariant::fromValue<quint32>(static_cast<quint32>(qint32(port)))},
                 {kBaudValue, baud}},
                QCoreApplication::translate("PortSettingsStore",
                                            "Cannot save the port settings in %1: access denied"));
}

void PortSettingsStore::writeCentral(const QString &desk, const QString &connection,
                                     const QString &caFile)
{
    writeValues({{kDeskValue, desk}, {kCentralValue, connection}, {kCentralCaValue, caFile}},
                QCoreApplication::translate(
                    "PortSettingsStore",
                    "Cannot save the central archive's settings in %1: access denied"));
}

void PortSettingsStore::writeValues(const QList<std::pair<const char *, QVariant>> &values,
                                    const QString &failure)
{
    if (!m_filePath.isEmpty()) {
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        if (!isRegularOrAbsent(m_filePath)) {
            const QString kept = m_filePath + QStringLiteral(".unreadable");
            QFile::remove(kept);
            QFile::rename(m_filePath, kept); // the thing itself, not what a link leads to
        }
        // A store that cannot be parsed would be replaced by only our values: keep the old file
        // beside it for the user.
        // (Parsed here, not through QSettings, whose cache may not read the file again.)
        QFile current(m_filePath);
        QSettings::SettingsMap ignored;
        if (current.open(QIODevice::ReadOnly)) {
            if (!readRegistryExport(current, ignored)) {
                const QString kept = m_filePath + QStringLiteral(".unreadable");
                QFile::remove(kept);
                QFile::copy(m_filePath, kept);
            }
        }
    }
    const auto settings = openSettings(m_filePath);
    // A settings file that may be written inside a folder that takes no new file is updated in
    // place rather than not at all.
    settings->setAtomicSyncRequired(false);
    for (const auto &[name, value] : values) {
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
            const QString key = existingKeyOf(*settings, keyOf(m_filePath, name));
            if (!key.isEmpty()) {
                settings->remove(key);
            }
        } else {
            writeValue(*settings, m_filePath, name, value);
        }
    }
    settings->sync();
#ifndef Q_OS_WIN
    // It names the central archive and its login: for its owner's eyes only.
    if (!m_filePath.isEmpty() && QFileInfo(m_filePath).isFile() &&
        !QFileInfo(m_filePath).isSymLink()) {
        QFile::setPermissions(m_filePath, QFile::ReadOwner | QFile::WriteOwner);
    }
#endif
    // QSettings keeps the first problem it met, so a store that was unreadable before hides a
    // failed write: read the values back to be sure they are there.
    const auto reread = openSettings(m_filePath);
    const bool written = settings->status() == QSettings::NoError ||
                         (reread->status() == QSettings::NoError && isRegularOrAbsent(m_filePath) &&
                          std::all_of(values.cbegin(), values.cend(), [&](const auto &named) {
                              const QVariant stored = readValue(*reread, m_filePath, named.first);
                              return named.second.typeId() == QMetaType::QString
                                         ? stored.toString() == named.second.toString()
                                         : stored.toLongLong() == named.second.toLongLong();
                          }));
    if (!written) {
        throw Error(failure.arg(location()));
    }
}

} // namespace ostra
