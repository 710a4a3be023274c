/*
 * Turns Com port numbers into labels and back, and describes the device behind a port. The range
 * text is built from the same limits that portOfLabel() checks against, and describePortDevice()
 * goes from the number to its device and adds what the system reports about it.
 */
#include "PortNames.h"

#include <QCoreApplication>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>

namespace ostra {

QString portLabel(int port)
{
    return QStringLiteral("Com%1").arg(port);
}

QString portRangeText()
{
    return QCoreApplication::translate("PortNames", "%1 to %2")
        .arg(portLabel(kFirstPort), portLabel(kLastPort));
}

int portOfLabel(const QString &label)
{
    // One to three digits without a leading zero, so "Com0" and "Com012" do not match; "Com256"
    // does match and becomes 0 in the range check below.
    static const QRegularExpression pattern(QStringLiteral("^com([1-9][0-9]{0,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(label);
    const int port = match.hasMatch() ? match.captured(1).toInt() : 0;
    return isPortNumber(port) ? port : 0;
}

QString describePortDevice(int port)
{
    const QString device = portDevice(port);
#ifdef Q_OS_WIN
    QString shown = device;
    QSerialPortInfo info;
    for (const QSerialPortInfo &available : QSerialPortInfo::availablePorts()) {
        if (available.portName().compare(device, Qt::CaseInsensitive) == 0) {
            info = available;
        }
    }
    if (info.isNull()) {
        return QCoreApplication::translate("PortNames", "%1: no such device").arg(shown);
    }
#else
    const QFileInfo file(device);
    // Follows the whole chain of links and is empty when its end does not exist, so a dangling
    // link is reported as no such device.
    const QString real = file.canonicalFilePath();
    QString shown =
        file.isSymLink() ? QStringLiteral("%1 → %2").arg(device, file.symLinkTarget()) : device;
    if (real.isEmpty()) {
        return QCoreApplication::translate("PortNames", "%1: no such device").arg(shown);
    }
    // symLinkTarget() gives just the first hop. If that is itself a link, the final device is
    // added here; a direct link does not show its target twice.
    if (file.isSymLink() && real != file.symLinkTarget()) {
        shown += QStringLiteral(" → ") + real;
    }
    const QSerialPortInfo info(real);
#endif
    QStringList known;
    if (!info.description().isEmpty()) {
        known << info.description();
    }
    if (!info.manufacturer().isEmpty()) {
        known << info.manufacturer();
    }
    if (!info.serialNumber().isEmpty()) {
        known << QCoreApplication::translate("PortNames", "serial number %1")
                     .arg(info.serialNumber());
    }
    return known.isEmpty() ? shown
                           : QStringLiteral("%1 (%2)").arg(shown, known.join(QStringLiteral(", ")));
}

} // namespace ostra
