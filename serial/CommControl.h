#pragma once
// CommControl: the program's serial port, with the interface of the communications control the
// window was designed around.
//
// Properties: CommPort (1 = Com1), Settings ("9600,n,8,1"), PortOpen, the input property Input()
// and CommEvent. OnComm is raised once per received byte with CommEvent 2 (kCommEventReceive);
// the handler reads that byte with Input(). Other events carry the codes below and no byte. The
// control only listens: it never writes to the line.

#include "LineSettings.h"
#include "PortNames.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

namespace ostra {

enum CommEventCode : qint16
{
    kCommEventReceive = 2,       // a byte is waiting in Input()
    kCommEventBreak = 1001,      // a break condition on the line
    kCommEventFraming = 1004,    // a framing error
    kCommEventOverrun = 1006,    // the port's hardware lost bytes
    kCommEventParity = 1009,     // a parity error
    kCommEventDeviceLost = 1100, // the device went away; the port has been closed
};

// Where a Com port leads: its device path (a comN link, or the device itself) and, for a link,
// what the link names. A by-id name stays the same when an adapter is plugged in again.
struct PortMapping
{
    QString device;
    QString linkTarget;
    bool operator==(const PortMapping &other) const
    {
        return device == other.device && linkTarget == other.linkTarget;
    }
    bool operator!=(const PortMapping &other) const { return !(*this == other); }
    // "/home/op/.config/Velmo/Ostra12/com1 → /dev/serial/by-id/usb-…", or the device alone.
    QString text() const;
};

// Counts of line errors as the driver keeps them; compared between reads.
struct LineErrorCounts
{
    long long breaks = 0;
    long long framing = 0;
    long long overruns = 0;
    long long parity = 0;
};

class CommControl : public QObject
{
    Q_OBJECT

public:
    explicit CommControl(QObject *parent = nullptr);
    ~CommControl() override;

    qint16 CommPort() const { return m_commPort; }
    // kFirstPort to kLastPort, and only while the port is closed; otherwise throws Error.
    void setCommPort(qint16 port);
    static bool acceptsPort(int port) { return isPortNumber(port); }

    // The settings as text, "9600,n,8,1", as the control was designed with: as last written.
    QString Settings() const { return m_settingsText; }
    // Throws Error on a text it cannot take; while open, applies it at once.
    void setSettings(const QString &settings);

    const LineSettings &lineSettings() const { return m_line; }
    // While open, applies them at once; throws Error when the port refuses them.
    void setLineSettings(const LineSettings &line);

    bool PortOpen() const;
    // true opens the device of CommPort read-only with Settings and no flow control; every
    // failure throws Error naming the port, the device and the reason. false closes it.
    void setPortOpen(bool open);

    // The next received byte as a one-byte string, or an empty one when none is waiting.
    QByteArray Input();

    qint16 CommEvent() const { return m_commEvent; }

    // The device that CommPort maps to now, and the one the open port reads.
    QString devicePath() const;
    // Where CommPort leads now, and where it led when the port was last opened: a device that
    // went away is opened again by itself only while the two are the same.
    PortMapping currentMapping() const;
    const PortMapping &openedMapping() const { return m_openedMapping; }

    // The line error events that the change from `before` to `after` stands for, in a fixed order.
    static QList<qint16> lineErrorEvents(const LineErrorCounts &before,
                                         const LineErrorCounts &after);

signals:
    void OnComm();
    // After the OnComm events of one read of the port: a listener can finish its work for the
    // whole read at once (one write to disk, one change of the view) instead of once a transfer.
    void readDelivered();
    // Once when the open device goes away (unplugged, or the other end closed).
    void deviceLost(const QString &message);

private:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    bool applyToPort(const LineSettings &line);
    void raise(qint16 event);
    void deliverPendingBytes();
    void gatherTrickle();
    void endGathering();
    void discardReceived();
    void checkLineErrors();
    QString describeOpenFailure(const QString &device) const;
    [[noreturn]] void fail(const QString &device, const QString &reason) const;

    QSerialPort *m_port = nullptr;
    qint16 m_commPort = 1;
    LineSettings m_line; // 9600,n,8,1 until told otherwise
    QString m_settingsText = m_line.toText();
    qint16 m_commEvent = 0;
    PortMapping m_openedMapping;

    // Received bytes not yet announced or read: announced ones are read from m_readPosition on.
    QByteArray m_received;
    qsizetype m_readPosition = 0;
    qsizetype m_announced = 0;
    bool m_delivering = false;

    // While bytes come a few at a time, the port gathers them for a short while instead of
    // waking the event loop for each (see gatherTrickle).
    QTimer m_gathering;

    bool m_lineErrorCountsAvailable = false;
    LineErrorCounts m_lineErrorCounts;
};

} // namespace ostra
