#pragma once
// Feeds the central archive from a desk's own archive, on a thread of its own with its own two
// connections, so that neither the window nor the desk's archive ever waits for the network.
// Records go oldest first (in the order the desk archived them), in batches each kept whole or
// not at all; how far it got is kept in a small file beside the journal, so that after a restart
// it says at once how many records wait. When the centre cannot be reached the desk goes on
// receiving and archiving; the sender tries again every few seconds and catches up by itself.

#include "CentralArchive.h"
#include "RecordArchive.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace ostra {

// What one step of sending a desk's chain on sent.
struct PushedLinks
{
    qint64 records = 0;
    qint64 events = 0;
    qint64 alreadyThere = 0; // weighings the centre had already (from another desk, or before)
    bool any() const { return records + events > 0; }
};

// The desk's next links after a point of its chain: at most `batch` records in the order the
// desk archived them, and the desk's events among them.
struct LinkBatch
{
    std::vector<ArchiveEntry> records;
    std::vector<ArchiveEvent> events;
    bool empty() const { return records.empty() && events.empty(); }
};

// Where the desk's chain goes on from, once the centre said the last link of it that it holds:
// the records and events after that link, when the desk's own chain has the same link there.
// Nothing, with `problem` in words an office understands, when it has not: the archive is a copy
// of one that feeds the centre under this identity (or an older backup of it), or another
// archive's links were put in the centre's chain. Nothing is sent then, and nothing is lost here.
std::optional<DeskProgress> progressAfter(RecordArchive &local, const CentralHead &head,
                                          const QString &desk, QString &problem);

// The words for a refusal of the centre (its codes in CentralSchema.h); empty for any other
// failure.
QString centralRefusal(const CentralArchive &central);

// Reads the links after `from` and moves `from` past them. Nothing, with `problem`, when the
// desk's archive failed.
std::optional<LinkBatch> readNextLinks(RecordArchive &local, DeskProgress &from, qint64 batch,
                                       QString &problem);

// Sends the desk's next links after `progress` to the centre in one transaction (see
// readNextLinks), so that the centre holds the desk's chain from its start without a gap. Moves
// `progress` on. Nothing, with `problem`, when an archive failed (`centralFailed` says whether
// it was the centre).
std::optional<PushedLinks> pushNextLinks(RecordArchive &local, CentralArchive &central,
                                         DeskProgress &progress, qint64 batch, QString &problem,
                                         bool &centralFailed);

// The same, batch after batch until the centre has the desk's whole chain, the next batch read
// from the desk's archive at `localPath` on a thread of its own while the centre takes the one
// before. `sent` hears what was sent so far after each batch. What was sent in all, or nothing
// with `problem` (and `progress` as far as the centre got).
std::optional<PushedLinks> pushDeskChain(const QString &localPath, CentralArchive &central,
                                         DeskProgress &progress, qint64 batch,
                                         const std::function<void(const PushedLinks &)> &sent,
                                         QString &problem, bool &centralFailed);

// What the status line says of the central archive.
struct CentralState
{
    bool reachable = true;
    bool refused = false;          // reachable, but the centre refuses this desk's records
    qint64 waiting = 0;            // records of this desk the centre does not have yet
    qint64 unreachableSinceMs = 0; // UTC, ms since 1970; 0 while reachable
    QString problem;               // why not, libpq's words
};

class CentralSender : public QObject
{
    Q_OBJECT

public:
    CentralSender(QString localPath, QString connection, QString desk, QString progressPath);
    ~CentralSender() override;

    void start();
    // Sends what waits now.
    void send();
    // Safe from any thread: since when (ms since 1970) the sender has been at the centre in the
    // present send (0: not), and the socket it talks over (-1: none).
    qint64 busySinceMs() const { return m_busySinceMs; }
    qintptr socket() const { return m_socket; }
    // Whether a send() is already on its way (set by whoever asks for one, cleared as it starts):
    // a desk that archives a read every few seconds while the centre stalls asks many times, and
    // one send does what they all ask.
    bool askToSend() { return !m_sendAsked.exchange(true); }

signals:
    void stateChanged(bool reachable, qint64 waiting, qint64 sinceMs, const QString &problem,
                      bool refused);

private:
    void unreachable(const QString &why, bool refused = false);
    void keepProgress();

    QString m_localPath;
    std::unique_ptr<RecordArchive> m_local;
    QString m_connection;
    QString m_desk;
    QString m_progressPath;
    std::unique_ptr<CentralArchive> m_central;
    QTimer *m_retry = nullptr;
    DeskProgress m_sent; // what the centre holds of this desk's chain
    qint64 m_unreachableSinceMs = 0;
    std::atomic<qint64> m_busySinceMs{0};
    std::atomic<qintptr> m_socket{-1};
    std::atomic<bool> m_sendAsked{false};
};

class CentralLink : public QObject
{
    Q_OBJECT

public:
    CentralLink(const QString &localPath, const QString &connection, const QString &desk,
                const QString &progressPath, QObject *parent = nullptr);
    ~CentralLink() override;

    const CentralState &state() const { return m_state; }
    // Records were archived at the desk: they go now rather than at the next try.
    void wake();
    // Returns once the sender has done what it was handed before; a call that stalls meanwhile
    // is cut as the watchdog cuts it, so that this never waits for a stalled link.
    void waitUntilDone();
    // Stops watching the sender for stalls: before the link is handed to another thread to end
    // there (a timer cannot move to a thread that runs no event loop).
    void stopWatching();

signals:
    void stateChanged();

private:
    // Cuts the sender's call when it has waited too long.
    void watch();

    QThread m_thread;
    CentralSender *m_sender = nullptr;
    CentralState m_state;
    // Cuts the sender's link when one call has waited too long: a stalled peer (a proxy that
    // keeps the connection and forwards nothing) answers no keepalive's question for us.
    QTimer *m_watchdog = nullptr;
    qint64 m_cutFor = 0;
};

} // namespace ostra
