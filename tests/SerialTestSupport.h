#pragma once
// Shared by the tests that need a serial line: a private settings folder and a pseudo-terminal
// linked as a Com port in it.

#include "PortNames.h"
#include "PseudoTerminal.h"
#include "StandardFolders.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace ostra::test {

// Points XDG_CONFIG_HOME (the settings and the Com links) and XDG_STATE_HOME (the journal of
// unsaved lines) at a fresh temporary folder for as long as it lives.
//
// Every Com port starts as a link to nothing in that folder: a port a test has not linked is
// "no such device", and never falls back to the machine's own serial ports, one of which on a
// test machine may be its console. Tests link pseudo-terminals over these.
class PrivateSettingsFolder
{
public:
    PrivateSettingsFolder()
        : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldState(qgetenv("XDG_STATE_HOME")),
          m_oldData(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        qputenv("XDG_STATE_HOME", statePath().toUtf8());
        qputenv("XDG_DATA_HOME", dataPath().toUtf8());
        for (int port = 1; port <= 255; ++port) {
            linkNowhere(port);
        }
    }
    // Com `port` leads to a device that is not there.
    static QString nowhere(int port)
    {
        return QStringLiteral("%1/no-device/com%2").arg(settingsFolder()).arg(port);
    }
    static void linkNowhere(int port) { linkComPort(port, nowhere(port).toStdString()); }
    ~PrivateSettingsFolder()
    {
        restore("XDG_CONFIG_HOME", m_oldConfig);
        restore("XDG_STATE_HOME", m_oldState);
        restore("XDG_DATA_HOME", m_oldData);
    }
    QString path() const { return m_dir.path(); }
    QString statePath() const { return m_dir.path() + QStringLiteral("/state"); }
    QString journalPath() const
    {
        return statePath() + QStringLiteral("/Velmo/Ostra12/journal.txt");
    }
    QString dataPath() const { return m_dir.path() + QStringLiteral("/data"); }
    QString archivePath() const
    {
        return dataPath() + QStringLiteral("/Velmo/Ostra12/archive.sqlite");
    }

private:
    static void restore(const char *name, const QByteArray &old)
    {
        if (old.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, old);
        }
    }

    QByteArray m_oldConfig;
    QByteArray m_oldState;
    QByteArray m_oldData;
    QTemporaryDir m_dir;
};

// Starts ostra12-sim and waits until it prints its serial end: the pseudo-terminal and any link
// it was asked for are then in place.
#ifdef OSTRA12_APP
// The real program, headless, as an operator starts it (true once it has started).
inline bool startProgram(QProcess &app)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(OSTRA12_APP));
    return app.waitForStarted();
}
#endif

inline QProcess *startSimulator(const QStringList &arguments)
{
    auto *sim = new QProcess;
    sim->start(QStringLiteral(OSTRA12_SIM_TOOL), arguments);
    if (!sim->waitForReadyRead(10000)) {
        qWarning("the simulator did not start: %s", sim->readAllStandardError().constData());
    }
    return sim;
}

// A pseudo-terminal made Com `port`.
inline std::unique_ptr<PseudoTerminal> linkedPseudoTerminal(int port)
{
    auto line = std::make_unique<PseudoTerminal>();
    linkComPort(port, line->serialPath());
    return line;
}

// Writes to the line from a thread of its own, so that the test's event loop can read meanwhile.
// Stops when everything is written, when the line fails, or when it is destroyed.
class BackgroundWriter
{
public:
    BackgroundWriter(PseudoTerminal &line, std::string bytes)
        : m_fd(line.masterFd()), m_bytes(std::move(bytes))
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { run(); });
    }
    ~BackgroundWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    bool finished() const { return m_finished; }

private:
    void run()
    {
        size_t sent = 0;
        while (sent < m_bytes.size() && !m_stop) {
            pollfd fd{m_fd, POLLOUT, 0};
            if (::poll(&fd, 1, 50) <= 0) {
                continue;
            }
            const ssize_t n = ::write(m_fd, m_bytes.data() + sent, m_bytes.size() - sent);
            if (n > 0) {
                sent += size_t(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            }
        }
        m_finished = sent == m_bytes.size();
    }

    int m_fd;
    std::string m_bytes;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace ostra::test
