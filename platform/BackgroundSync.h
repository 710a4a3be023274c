#pragma once
// Pushes what a file holds to the disk on a thread of its own, one sync at a time, so that the
// thread that writes the file never waits for the disk. A sync covers every byte written to the
// file before it started; the writer may go on writing (or close the file) meanwhile.

#include "Error.h"

#include <QFile>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace ostra {

class BackgroundSync
{
public:
    BackgroundSync() = default;
    // Waits for the sync in flight.
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync &) = delete;
    BackgroundSync &operator=(const BackgroundSync &) = delete;

    // `ended` runs on the sync's own thread each time a sync ends (to wake the writer's thread,
    // which collects the outcome with takeEnded()). Given before the first start().
    void setEnded(std::function<void()> ended) { m_ended = std::move(ended); }

    // Starts syncing what `file` holds now. False, with nothing started, while a sync's outcome
    // has not been collected yet, or when the file cannot be handed over (the problem says why).
    Outcome<void> start(QFile &file);
    // A sync was started and its outcome not collected yet.
    bool inFlight() const { return m_started; }
    // The outcome of the sync in flight once it has ended; nothing while it runs (or none runs).
    std::optional<Outcome<void>> takeEnded();
    // Waits for the sync in flight to end and collects its outcome (done when none runs).
    Outcome<void> waitEnded();

private:
    void run();

    std::function<void()> m_ended;
    bool m_started = false; // on the writer's thread: a sync started, its outcome not collected

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_handle = -1;                      // the file's own handle for the sync to come
    std::optional<Outcome<void>> m_outcome; // the last sync's, until collected
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ostra
