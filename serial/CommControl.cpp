#include "CommControl.h"

#include "Error.h"
#include "PortNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ostra {
namespace {

// A read of fewer bytes than this is a trickle: the line is slow, or the device writes a byte at
// a time. The next bytes are then gathered for kGatherMs before they are handed over.
constexpr qint64 kTrickleBytes = 16;
// Short beside anything a person sees (a frame is 16 ms), long beside a byte at 38400 baud
// (0.26 ms); at 921600 baud it is 740 bytes, far below what a port's driver holds.
constexpr int kGatherMs = 8;

#ifndef Q_OS_WIN
// Whether `device` is a terminal, as a serial port is: asked of the device, not read from an
// error's text. A device that cannot be opened here is not called no terminal.
bool isTerminal(const QString &device)
{
    const int fd =
        ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}
#endif

bool readLineErrorCounts(QSerialPort &port, LineErrorCounts &counts)
{
#ifdef Q_OS_LINUX
    // Qt 6 no longer reports parity, framing and break errors; serial drivers still count them.
    serial_icounter_struct icount{};
    if (::ioctl(static_cast<int>(port.handle()), TIOCGICOUNT, &icount) != 0) {
        return false; // pseudo-terminals and some adapters keep no counts
    }
    counts = {icount.brk, icount.frame, icount.overrun + icount.buf_overrun, icount.parity};
    return true;
#else
    Q_UNUSED(port);
    Q_UNUSED(counts);
    return false;
#endif
}

#ifndef Q_OS_WIN
// What blocks a port that the system calls in use: the lock file Qt and other serial programs
// leave in /run/lock, and whether the process it names still runs. Empty when there is none.
QString describePortLock(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/"))) {
        name = name.mid(5);
    }
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *folder : {"/run/lock", "/var/lock"}) {
        QFile lock(QLatin1String(folder) + QStringLiteral("/LCK..") + name);
        if (!lock.open(QIODevice::ReadOnly)) {
            continue;
        }
        bool number = false;
        const qint64 pid = lock.readLine(32).trimmed().toLongLong(&number);
        if (!number || pid <= 0) {
            return QCoreApplication::translate(
                       "CommControl",
                       "the lock file %1 blocks it; it names no process, so remove it "
                       "(it may take root: sudo rm %1), then press Set Port")
                .arg(lock.fileName());
        }
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM) {
            return QCoreApplication::translate(
                       "CommControl", "the port is in use by another program (process %1, as the "
                                      "lock file %2 says)")
                .arg(pid)
                .arg(lock.fileName());
        }
        return QCoreApplication::translate(
                   "CommControl",
                   "the lock file %1 blocks it, left by process %2, which has ended; "
                   "remove that file (it may take root: sudo rm %1), then press "
                   "Set Port")
            .arg(lock.fileName())
            .arg(pid);
    }
    return QString();
}
#endif

} // namespace

QString PortMapping::text() const
{
    return linkTarget.isEmpty() ? device : QStringLiteral("%1 → %2").arg(device, linkTarget);
}

CommControl::CommControl(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &CommControl::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &CommControl::onErrorOccurred);
    m_gathering.setSingleShot(true);
    m_gathering.setTimerType(Qt::PreciseTimer);
    m_gathering.setInterval(kGatherMs);
    connect(&m_gathering, &QTimer::timeout, this, &CommControl::endGathering);
}

CommControl::~CommControl() = default;

void CommControl::setCommPort(qint16 port)
{
    if (!acceptsPort(port)) {
        throw Error(
            QCoreApplication::translate("CommControl", "Invalid port number %1: ports run from %2")
                .arg(port)
                .arg(portRangeText()));
    }
    if (PortOpen()) {
        throw Error(QCoreApplication::translate("CommControl",
                                                "%1 is open: close it before choosing another port")
                        .arg(portLabel(m_commPort)));
    }
    m_commPort = port;
}

void CommControl::setSettings(const QString &settings)
{
    setLineSettings(LineSettings::fromText(settings));
    m_settingsText = settings;
}

void CommControl::setLineSettings(const LineSettings &line)
{
    if (PortOpen() && !applyToPort(line)) {
        fail(m_port->portName(),
             QCoreApplication::translate("CommControl", "cannot apply \"%1\": %2")
                 .arg(line.toText(), m_port->errorString()));
    }
    m_line = line;
    m_settingsText = line.toText();
}

bool CommControl::applyToPort(const LineSettings &line)
{
    return m_port->setBaudRate(line.baudRate) && m_port->setParity(line.parity) &&
           m_port->setDataBits(line.dataBits) && m_port->setStopBits(line.stopBits);
}

bool CommControl::PortOpen() const
{
    return m_port->isOpen();
}

QString CommControl::devicePath() const
{
    return portDevice(m_commPort);
}

PortMapping CommControl::currentMapping() const
{
    PortMapping mapping{devicePath(), QString()};
#ifndef Q_OS_WIN
    const QFileInfo link(mapping.device);
    if (link.isSymLink()) {
        mapping.linkTarget = link.symLinkTarget();
    }
#endif
    return mapping;
}

void CommControl::fail(const QString &device, const QString &reason) const
{
    // A translation puts the words first where its sentences lead right to left ("%3: %1 (%2)"),
    // the device's path as an isolate.
    throw Error(QCoreApplication::translate("CommControl", "%1 (%2): %3")
                    .arg(portLabel(m_commPort), device, reason));
}

QString CommControl::describeOpenFailure(const QString &device) const
{
    switch (m_port->error()) {
    case QSerialPort::DeviceNotFoundError:
        return QCoreApplication::translate("CommControl", "no such device");
    case QSerialPort::PermissionError:
        // Qt reports a port that another program holds (its lock file) as a permission error
        // too: a device this user may open is held, not forbidden.
        if (QFileInfo(device).isWritable() || QFileInfo(device).isReadable()) {
#ifndef Q_OS_WIN
            if (const QString lock = describePortLock(device); !lock.isEmpty()) {
                return lock;
            }
#endif
            return QCoreApplication::translate("CommControl",
                                               "the port is in use by another program");
        }
        return QCoreApplication::translate("CommControl",
                                           "permission denied (is the user in the dialout group?)");
    default:
#ifndef Q_OS_WIN
        // /dev/null, /dev/zero and the like open, but answer no terminal settings: asked of the
        // device itself (the system's words for it change with its language).
        if (!isTerminal(device)) {
            return QCoreApplication::translate("CommControl", "%1 is not a serial port")
                .arg(device);
        }
#endif
        return m_port->errorString();
    }
}

void CommControl::setPortOpen(bool open)
{
    m_gathering.stop();
    m_port->setReadBufferSize(0);
    if (!open) {
        if (m_port->isOpen()) {
            m_port->close();
        }
        discardReceived();
        return;
    }
    const QString device = devicePath();
    if (m_port->isOpen()) {
        fail(device, QCoreApplication::translate("CommControl", "the port is already open"));
    }

#ifdef Q_OS_WIN
    const QString target = device;
#else
    // The link is followed here so that the port's lock names the real device: two links to one
    // adapter are still one port.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty()) {
        fail(device, QFileInfo(device).isSymLink()
                         ? QCoreApplication::translate("CommControl",
                                                       "no such device; the link points nowhere")
                         : QCoreApplication::translate("CommControl", "no such device"));
    }
    // A FIFO, a file or a folder at the end of a link: said plainly, and never opened (a FIFO's
    // open would wait for a writer).
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISCHR(status.st_mode)) {
        fail(device,
             QCoreApplication::translate("CommControl", "%1 is not a serial port").arg(target));
    }
#endif
    m_port->setPortName(target);
    if (!m_port->open(QIODevice::ReadOnly)) {
        fail(device, describeOpenFailure(target));
    }
    m_openedMapping = currentMapping();
    if (!applyToPort(m_line) || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        const QString reason = m_port->errorString();
#ifndef Q_OS_WIN
        const bool terminal = ::isatty(int(m_port->handle())) == 1;
#else
        const bool terminal = true;
#endif
        m_port->close();
        if (!terminal) {
            fail(device,
                 QCoreApplication::translate("CommControl", "%1 is not a serial port").arg(target));
        }
        fail(device, QCoreApplication::translate("CommControl", "cannot apply \"%1\": %2")
                         .arg(Settings(), reason));
    }
    m_lineErrorCountsAvailable = readLineErrorCounts(*m_port, m_lineErrorCounts);
}

// Bytes not yet handed over go with the port that brought them.
void CommControl::discardReceived()
{
    m_received.clear();
    m_readPosition = 0;
    m_announced = 0;
}

QByteArray CommControl::Input()
{
    if (m_readPosition >= m_announced) {
        return QByteArray();
    }
    return QByteArray(1, m_received.at(m_readPosition++));
}

void CommControl::raise(qint16 event)
{
    m_commEvent = event;
    emit OnComm();
}

void CommControl::onReadyRead()
{
    if (m_gathering.isActive()) {
        return; // the bytes wait in the port's buffer until the gathering ends
    }
    const QByteArray read = m_port->readAll();
    m_received.append(read);
    checkLineErrors();
    deliverPendingBytes();
    if (read.size() < kTrickleBytes && m_port->isOpen()) {
        gatherTrickle();
    }
}

// A device that writes a byte at a time at 38400 baud wakes the event loop 3,840 times a second,
// each wake a system call to poll, one to read and a turn of the loop: most of the window's work
// while it receives. Limited to one byte, the port's buffer is full after the next byte arrives,
// and the port stops reading (and waking) until the buffer is read; the bytes wait in the
// system's buffer meanwhile. Only where Qt reads the port through a notifier: on Windows it
// reads with overlapped reads of its own, where a pause has not been tried. (A USB adapter
// gathers bytes itself, up to its latency timer, 16 ms on common chips: its reads are no
// trickle.)
void CommControl::gatherTrickle()
{
#ifndef Q_OS_WIN
    m_port->setReadBufferSize(1);
    m_gathering.start();
#endif
}

void CommControl::endGathering()
{
    if (!m_port->isOpen()) {
        return;
    }
    m_port->setReadBufferSize(0);
    // The byte the port kept first, then what the system gathered meanwhile, read now rather
    // than on another wake; onReadyRead hands them all over. Asked first whether anything came,
    // since a wait that finds nothing leaves the port with a timeout error.
    m_received.append(m_port->readAll());
#ifndef Q_OS_WIN
    int waiting = 0;
    if (::ioctl(int(m_port->handle()), FIONREAD, &waiting) == 0 && waiting > 0 &&
        m_port->waitForReadyRead(0)) {
        return;
    }
#endif
    checkLineErrors();
    deliverPendingBytes();
}

void CommControl::deliverPendingBytes()
{
    // A handler that opens a modal box runs a nested event loop, where more bytes may arrive:
    // they wait for the outer loop, so every byte is announced once and in order.
    if (m_delivering) {
        return;
    }
    m_delivering = true;
    while (m_announced < m_received.size()) {
        ++m_announced;
        raise(kCommEventReceive);
        // A handler that did not read its byte lets it go: the next event still brings the next.
        m_readPosition = std::max(m_readPosition, m_announced);
    }
    m_delivering = false;
    if (m_readPosition >= m_received.size()) {
        m_received.clear();
        m_readPosition = 0;
        m_announced = 0;
    }
    emit readDelivered();
}

QList<qint16> CommControl::lineErrorEvents(const LineErrorCounts &before,
                                           const LineErrorCounts &after)
{
    QList<qint16> events;
    if (after.breaks != before.breaks) {
        events.append(kCommEventBreak);
    }
    if (after.framing != before.framing) {
        events.append(kCommEventFraming);
    }
    if (after.overruns != before.overruns) {
        events.append(kCommEventOverrun);
    }
    if (after.parity != before.parity) {
        events.append(kCommEventParity);
    }
    return events;
}

void CommControl::checkLineErrors()
{
    if (!m_lineErrorCountsAvailable) {
        return; // a pseudo-terminal, or an adapter that keeps no counts
    }
    LineErrorCounts now;
    if (!readLineErrorCounts(*m_port, now)) {
        return;
    }
    const QList<qint16> events = lineErrorEvents(m_lineErrorCounts, now);
    m_lineErrorCounts = now;
    for (const qint16 event : events) {
        raise(event);
    }
}

void CommControl::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError) {
        return;
    }
    if (!m_port->isOpen()) {
        return;
    }
    // The device is gone (an adapter pulled out, the other end of a pseudo-terminal closed). The
    // port would report the same error on every turn of the event loop: close it now.
    const QString message =
        QCoreApplication::translate("CommControl", "%1 (%2): the device went away (%3)")
            .arg(portLabel(m_commPort), devicePath(), m_port->errorString());
    // What it sent before it went is handed over first: the byte a gathering kept, should the
    // read that ends it find the device gone.
    deliverPendingBytes();
    m_port->close();
    discardReceived();
    m_port->clearError();
    raise(kCommEventDeviceLost);
    emit deviceLost(message);
}

} // namespace ostra
