#include "PseudoTerminal.h"

#include "Error.h"
#include "PortNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace ostra {
namespace {

[[noreturn]] void failWithErrno(const std::string &what)
{
    throw Error(what + ": " + std::strerror(errno));
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) {
        failWithErrno("cannot open a pseudo-terminal");
    }
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        failWithErrno("cannot unlock the pseudo-terminal");
    }
    const char *name = ::ptsname(m_master);
    if (name == nullptr) {
        failWithErrno("cannot name the pseudo-terminal");
    }
    m_serialPath = name;

    // Open the serial end once: a raw line, so that nothing is echoed or translated before the
    // listener sets it up; and from its closing on, the master reports a hang-up while nobody
    // holds the serial end, which is how waitForListener() sees one arrive.
    const int serial = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (serial < 0) {
        failWithErrno("cannot open " + m_serialPath);
    }
    termios attributes{};
    if (::tcgetattr(serial, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(serial, TCSANOW, &attributes);
    }
    ::close(serial);
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

void PseudoTerminal::close()
{
    if (m_watch >= 0) {
        ::close(m_watch);
        m_watch = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void PseudoTerminal::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_master, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWithErrno("cannot write to " + m_serialPath);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

bool PseudoTerminal::listenerPresent() const
{
    pollfd fd{m_master, POLLOUT, 0};
    if (::poll(&fd, 1, 0) < 0) {
        return false;
    }
    return (fd.revents & POLLHUP) == 0;
}

bool PseudoTerminal::waitForListener(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!listenerPresent()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // POLLHUP does not wait for a change, so look again after a short pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool PseudoTerminal::waitUntilDrained(std::chrono::milliseconds timeout) const
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    if (m_watch < 0 && listenerPresent()) {
        m_watch = ::open(m_serialPath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (m_watch < 0) {
        // Not allowed to look (the listener holds the port exclusively and we are not root): wait
        // for the listener to close, up to the timeout.
        while (listenerPresent()) {
            if (steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        return true;
    }
    // What the master writes reaches the serial end's queue a moment later, so an empty queue
    // counts only once it has stayed empty for a while.
    constexpr auto kSettle = milliseconds(200);
    auto emptySince = steady_clock::now();
    bool wasEmpty = false;
    while (steady_clock::now() < deadline) {
        int unread = 0;
        if (::ioctl(m_watch, FIONREAD, &unread) != 0) {
            return false;
        }
        const auto now = steady_clock::now();
        if (unread != 0) {
            wasEmpty = false;
        } else if (!wasEmpty) {
            wasEmpty = true;
            emptySince = now;
        } else if (now - emptySince >= kSettle) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

bool linkComPort(int port, const std::string &target)
{
    const QString link = portLinkPath(port);
    QDir().mkpath(QFileInfo(link).absolutePath());
    const QFileInfo existing(link);
    bool replaced = false;
    if (existing.isSymLink()) {
        if (!QFile::remove(link)) {
            throw Error("cannot replace the link " + link.toStdString());
        }
        replaced = true;
    } else if (existing.exists()) {
        throw Error(link.toStdString() + " exists and is not a link; leaving it be");
    }
    if (::symlink(target.c_str(), QFile::encodeName(link).constData()) != 0) {
        failWithErrno("cannot link " + link.toStdString() + " to " + target);
    }
    return replaced;
}

} // namespace ostra
