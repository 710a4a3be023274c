#pragma once
// Shared by the benchmarks that run the real window: a home of their own on the disk the user's
// home is on (journal and archive there), Com ports that lead nowhere but Com1, and a wait that
// turns the event loop.

#include "SerialTestSupport.h"
#include "TransferMaker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace ostra::bench {

// Settings, journal and archive in a folder of their own, for as long as this lives.
class PrivateHome
{
public:
    PrivateHome() : m_dir(QDir::homePath() + QStringLiteral("/.ostra12-bench-XXXXXX"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        qputenv("XDG_STATE_HOME", m_dir.filePath("state").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        for (int port = 1; port <= 255; ++port) {
            linkComPort(port, m_dir.filePath(QStringLiteral("nowhere%1").arg(port)).toStdString());
        }
    }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Turns the event loop until `done` says so, sleeping while there is nothing to do (a timer
// wakes it to look every `lookMs`; where the window's own CPU is measured, rarely, so that the
// looking is not counted as the window's work).
template <typename Done> void waitUntil(Done done, int lookMs = 20)
{
    QTimer look;
    look.start(lookMs);
    while (!done()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Writes a capture of about `records` generated records (15-record transfers) to `path`, for
// ostra12-archive import. False when it cannot be written.
inline bool writeCapture(const QString &path, int records, unsigned seed)
{
    QByteArray capture;
    capture.reserve(qsizetype(records / 15 + 1) * 270);
    TransferMaker maker(seed);
    for (int i = 0; i < records / 15; ++i) {
        capture += QByteArray::fromStdString(maker.transfer(15));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(capture) == capture.size() && file.flush();
}

} // namespace ostra::bench
