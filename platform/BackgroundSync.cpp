/*
 * Hands a duplicated file handle to one worker thread, which syncs it, closes it and leaves the
 * outcome to be collected. The mutex guards the handle, the outcome and the stop flag; m_started
 * belongs to the writer's thread and is used without it. Each start() must be followed by
 * takeEnded() or waitEnded() collecting the outcome before the next is accepted.
 */
#include "BackgroundSync.h"

#include "PlatformFiles.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ostra {
namespace {

// A handle of its own on the same open file: the writer may close its one meanwhile.
int duplicateHandle(int handle)
{
#ifdef Q_OS_WIN
    return ::_dup(handle);
#else
    return ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
#endif
}

Outcome<void> syncAndClose(int handle)
{
#ifdef Q_OS_WIN
    const bool synced = ::_commit(handle) == 0;
#else
    // The data and the file's length; its times are not worth a commit of the file system.
    const bool synced = ::fdatasync(handle) == 0;
#endif
    Outcome<void> outcome;
    if (!synced) {
        // Read before the close below, which may overwrite the system's last error.
        outcome = Outcome<void>::failed(lastSystemError());
    }
#ifdef Q_OS_WIN
    ::_close(handle);
#else
    ::close(handle);
#endif
    return outcome;
}

} // namespace

BackgroundSync::~BackgroundSync()
{
    if (!m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join(); // after the sync it was handed, if any
}

Outcome<void> BackgroundSync::start(QFile &file)
{
    if (m_started) {
        return Outcome<void>::failed(QStringLiteral("a sync is in flight"));
    }
    // Bytes still in QFile's own buffer are unknown to the system, and the sync would miss them.
    if (!file.flush()) {
        return Outcome<void>::failed(whyFailed(file));
    }
    const int handle = duplicateHandle(file.handle());
    if (handle < 0) {
        return Outcome<void>::failed(lastSystemError());
    }
    // The thread is made at the first sync and then kept for later ones.
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
    }
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_handle = handle;
        m_outcome.reset();
    }
    m_started = true;
    m_changed.notify_all();
    return {};
}

std::optional<Outcome<void>> BackgroundSync::takeEnded()
{
    if (!m_started) {
        return std::nullopt;
    }
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_outcome) {
        return std::nullopt;
    }
    m_started = false;
    // The exchange empties m_outcome; moving from an optional alone would leave it holding a
    // value.
    return std::exchange(m_outcome, std::nullopt);
}

Outcome<void> BackgroundSync::waitEnded()
{
    if (!m_started) {
        return {};
    }
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [this] { return m_outcome.has_value(); });
    m_started = false;
    return *std::exchange(m_outcome, std::nullopt);
}

void BackgroundSync::run()
{
    for (;;) {
        int handle = -1;
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            m_changed.wait(hold, [this] { return m_handle >= 0 || m_stopping; });
            // Woken without a handle means stopping. A handle already handed over is synced first,
            // even when the destructor is waiting.
            if (m_handle < 0) {
                return;
            }
            handle = std::exchange(m_handle, -1);
        }
        // Done without the mutex, so takeEnded() does not block while the disk works.
        Outcome<void> outcome = syncAndClose(handle);
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_outcome = std::move(outcome);
        }
        m_changed.notify_all();
        // Called once the outcome is stored and the mutex free, so the thread it wakes finds the
        // outcome ready.
        if (m_ended) {
            m_ended();
        }
    }
}

} // namespace ostra
