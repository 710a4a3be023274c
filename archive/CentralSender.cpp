/*
 * Feeds a desk's records and events to the central archive, continuing the chain the centre
 * already holds. progressAfter() finds where to go on, readNextLinks() reads a batch from there,
 * and sendLinks() hands it over, moving the position only once the centre took it. pushDeskChain()
 * does this as one job with a reading thread, while CentralSender repeats it for a running desk,
 * on request or by a retry timer. CentralLink runs the sender on a second thread, queues calls to
 * it and cuts those that stall; the two share three atomics: busy time, socket and asked flag.
 */
#include "CentralSender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace ostra {
namespace {

constexpr int kRetryMs = 3000;
constexpr int kRefusedRetryMs = 30000;
// A call to the centre that has waited this long is taken for a stalled link, and cut.
constexpr qint64 kStallMs = 20000;
// With the limit above, the timer cuts a stalled call some 20 to 22 seconds after it began.
constexpr int kWatchMs = 2000;
// Counts records only: the events that belong among them travel in the same call on top of this
// number.
constexpr qint64 kBatch = 5000;

} // namespace

// Looks up the desk's own link at the number where the centre's chain ends, and lets sending go on
// only if both hold the same link there.
std::optional<DeskProgress> progressAfter(RecordArchive &local, const CentralHead &head,
                                          const QString &desk, QString &problem)
{
    const std::optional<ChainPoint> point = local.chainPoint(head.seq);
    if (!point) {
        problem = local.problem();
        return std::nullopt;
    }
    // The centre holds nothing of this chain yet, so there is no digest to compare and sending
    // starts at the first link.
    if (head.seq == 0) {
        return DeskProgress{};
    }
    const QString whatToDo = QCoreApplication::translate(
        "CentralSender",
        "Nothing was sent, and nothing is lost here. If this PC is a desk of its own, give its "
        "archive a new identity and the desk a new name (New identity… in Central archive…, or "
        "ostra12-archive central new-identity), and its records go to the centre under that "
        "name.");
    // Checked before the digest, since a chain that ends earlier has no link to compare: with the
    // centre at link 120 and this archive at 100, it stops here. Equal lengths pass, and then
    // nothing is left to send if the digests agree.
    if (point->headSeq < head.seq) {
        problem = QCoreApplication::translate(
                      "CentralSender",
                      "this archive is a copy of one that already feeds the central archive as "
                      "desk %1, or an older backup of it: the centre holds that archive's chain "
                      "to link %2, this one ends at link %3. %4")
                      .arg(desk)
                      .arg(head.seq)
                      .arg(point->headSeq)
                      .arg(whatToDo);
        return std::nullopt;
    }
    // Each digest covers the one before it, so agreement at this single link vouches for all the
    // earlier ones.
    if (point->digest != head.digest) {
        problem = QCoreApplication::translate(
                      "CentralSender",
                      "this archive is a copy of one that already feeds the central archive as "
                      "desk %1: the two went on apart, and the centre's link %2 is not this "
                      "archive's. %3")
                      .arg(desk)
                      .arg(head.seq)
                      .arg(whatToDo);
        return std::nullopt;
    }
    return DeskProgress{point->lastRecordId, point->lastEventId};
}

// Callers use the empty answer as a test: it means a failure to be retried soon and told in the
// connection's own words, not a refusal.
QString centralRefusal(const CentralArchive &central)
{
    const QString code = central.problemCode();
    if (!code.startsWith(QLatin1String("OS"))) {
        return QString();
    }
    if (code == QLatin1String(central::kNameTaken)) {
        return QCoreApplication::translate(
                   "CentralSender",
                   "the central archive refuses this desk: %1. Choose another name for this desk "
                   "in Central archive… (or central push --desk NAME)")
            .arg(central.problem());
    }
    if (code == QLatin1String(central::kArchiveRenamed)) {
        return QCoreApplication::translate(
                   "CentralSender",
                   "the central archive refuses this desk: %1. Give the desk its name there back "
                   "in Central archive…")
            .arg(central.problem());
    }
    if (code == QLatin1String(central::kOtherLogin) || code == QLatin1String(central::kRetired) ||
        code == QLatin1String(central::kNotADesk)) {
        return QCoreApplication::translate(
                   "CentralSender",
                   "the central archive refuses this desk: %1. Ask its administrator (central "
                   "bind)")
            .arg(central.problem());
    }
    if (code == QLatin1String(central::kNotNext) || code == QLatin1String(central::kDigestWrong)) {
        return QCoreApplication::translate(
                   "CentralSender",
                   "the central archive refuses this desk's chain: %1. Another archive fed it "
                   "under this desk's identity (a copy of this archive), or it was changed there")
            .arg(central.problem());
    }
    // Other codes of the class, such as kBadIdentity, get the centre's reason without advice on
    // what to do.
    return QCoreApplication::translate("CentralSender", "the central archive refuses this desk: %1")
        .arg(central.problem());
}

// The records are read first because the last of them decides how far the events may go. `from`
// moves only after both reads succeeded, so a failure leaves it where it was. `batch` must be at
// least 1, as a full batch is taken to have a last record.
std::optional<LinkBatch> readNextLinks(RecordArchive &local, DeskProgress &from, qint64 batch,
                                       QString &problem)
{
    ArchiveFilter after;
    after.afterId = from.lastRecordId;
    LinkBatch links;
    if (!local.forEach(
            after, [&](const ArchiveEntry &entry) { links.records.push_back(entry); }, batch,
            ArchiveOrder::AsArchived)) {
        problem = local.problem();
        return std::nullopt;
    }
    // The events up to the batch's last record; all of them when no more records follow.
    const bool more = qint64(links.records.size()) == batch && links.records.back().seq > 0;
    // With a batch of 3 and records at links 4, 6 and 9, the events at 5, 7 and 8 go along and one
    // at 10 waits for the next batch. Were only 4 and 6 left, the limit would be open and the
    // event at 10 would go too. A last record without a link number (0) gives no limit either.
    const qint64 beforeSeq = more ? links.records.back().seq : std::numeric_limits<qint64>::max();
    if (!local.forEachEventAfter(from.lastEventId, beforeSeq, [&](const ArchiveEvent &event) {
            links.events.push_back(event);
        })) {
        problem = local.problem();
        return std::nullopt;
    }
    // Records and events are followed by separate ids; a kind that is missing from this batch
    // keeps its old position.
    if (!links.records.empty()) {
        from.lastRecordId = links.records.back().id;
    }
    if (!links.events.empty()) {
        from.lastEventId = links.events.back().id;
    }
    return links;
}

namespace {

// `progress` changes only after addFromDesk() succeeded, so after a failure the same links are
// read and offered again.
std::optional<PushedLinks> sendLinks(CentralArchive &central, const LinkBatch &links,
                                     DeskProgress &progress, QString &problem)
{
    PushedLinks pushed;
    // Nothing left to send is a success with zero counts, reached without a call to the centre;
    // send() ends its loop on it.
    if (links.empty()) {
        return pushed;
    }
    const std::optional<int> there = central.addFromDesk(links.records, links.events);
    if (!there) {
        problem = centralRefusal(central);
        if (problem.isEmpty()) {
            problem = central.problem();
        }
        return std::nullopt;
    }
    pushed.records = qint64(links.records.size());
    pushed.events = qint64(links.events.size());
    // These are included in `records` as well, not taken off it.
    pushed.alreadyThere = *there;
    if (!links.records.empty()) {
        progress.lastRecordId = links.records.back().id;
    }
    if (!links.events.empty()) {
        progress.lastEventId = links.events.back().id;
    }
    return pushed;
}

} // namespace

std::optional<PushedLinks> pushNextLinks(RecordArchive &local, CentralArchive &central,
                                         DeskProgress &progress, qint64 batch, QString &problem,
                                         bool &centralFailed)
{
    centralFailed = false;
    // A copy, because readNextLinks() moves its position on reading, while `progress` may only
    // follow what the centre took.
    DeskProgress from = progress;
    const std::optional<LinkBatch> links = readNextLinks(local, from, batch, problem);
    if (!links) {
        return std::nullopt;
    }
    const std::optional<PushedLinks> pushed = sendLinks(central, *links, progress, problem);
    centralFailed = !pushed;
    return pushed;
}

// The calling thread alone talks to `central`, changes `progress` and calls `sent`; the reader
// only fills the queue.
std::optional<PushedLinks> pushDeskChain(const QString &localPath, CentralArchive &central,
                                         DeskProgress &progress, qint64 batch,
                                         const std::function<void(const PushedLinks &)> &sent,
                                         QString &problem, bool &centralFailed)
{
    centralFailed = false;
    // Two batches read ahead at most: the reader waits while the centre is slower.
    constexpr size_t kReadAhead = 2;
    // Guards `ready`, `readingDone`, `stop` and `readProblem`. Both sides wait on the one
    // condition, each for its own reason.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<LinkBatch> ready;
    bool readingDone = false;
    bool stop = false;
    QString readProblem;
    // The reader advances its own copy of the position, ahead of what the centre has. The rest is
    // captured by reference, so the thread must be joined before this function returns.
    std::thread reader([&, from = progress]() mutable {
        // A connection of its own, made, used and closed on this thread.
        RecordArchive local(localPath);
        local.setBusyTimeout(60000);
        QString why;
        if (!local.open(ArchiveAccess::Read)) {
            why = local.problem();
        }
        while (why.isEmpty()) {
            // Read without the lock, so that the sending side can take a queued batch meanwhile.
            std::optional<LinkBatch> next = readNextLinks(local, from, batch, why);
            // A failure and the end of the chain both leave the loop; only a failure has filled
            // `why`.
            if (!next || next->empty()) {
                break;
            }
            std::unique_lock<std::mutex> held(lock);
            // With two batches queued the reader holds a third, already read, until there is room.
            // Together with the one being sent, up to four can be in memory, which matters when
            // choosing `batch`.
            changed.wait(held, [&] { return stop || ready.size() < kReadAhead; });
            if (stop) {
                break;
            }
            ready.push_back(std::move(*next));
            changed.notify_all();
        }
        // Each way out of the loop has released the loop's own lock by now, so taking it again
        // cannot deadlock. Without `readingDone` the sending side would wait for ever on an empty
        // queue.
        const std::lock_guard<std::mutex> held(lock);
        readingDone = true;
        readProblem = why;
        changed.notify_all();
    });
    PushedLinks all;
    bool failed = false;
    for (;;) {
        LinkBatch links;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return !ready.empty() || readingDone; });
            // The queue is looked at before the read error, so batches read before a failure still
            // reach the centre. `centralFailed` stays false for such an error.
            if (ready.empty()) {
                if (!readProblem.isEmpty()) {
                    problem = readProblem;
                    failed = true;
                }
                break;
            }
            links = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        // The lock is free during this call, which lets the reader go on while the centre works.
        const std::optional<PushedLinks> pushed = sendLinks(central, links, progress, problem);
        if (!pushed) {
            centralFailed = true;
            failed = true;
            break;
        }
        all.records += pushed->records;
        all.events += pushed->events;
        all.alreadyThere += pushed->alreadyThere;
        if (sent) {
            sent(all);
        }
    }
    {
        const std::lock_guard<std::mutex> held(lock);
        // After a failed send the reader may be waiting for room that will never come; this wakes
        // it, and must happen before the join. The lock is released first because the reader takes
        // it once more at its end.
        stop = true;
        changed.notify_all();
    }
    reader.join();
    // The totals are dropped on failure; `progress` and the last call of `sent` tell how far it
    // got.
    if (failed) {
        return std::nullopt;
    }
    return all;
}

// m_local is built from the member, not the parameter, which has been moved from by then; this
// relies on m_localPath being declared before it.
CentralSender::CentralSender(QString localPath, QString connection, QString desk,
                             QString progressPath)
    : m_localPath(std::move(localPath)), m_local(std::make_unique<RecordArchive>(m_localPath)),
      m_connection(std::move(connection)), m_desk(std::move(desk)),
      m_progressPath(std::move(progressPath))
{}

CentralSender::~CentralSender() = default;

// Must run on the sender's thread: the timer made here belongs to the thread that makes it, and
// its ticks run send() there.
void CentralSender::start()
{
    m_retry = new QTimer(this);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &CentralSender::send);
    // How far the last run got, for this central archive and desk.
    QFile progress(m_progressPath);
    if (!m_progressPath.isEmpty() && progress.open(QIODevice::ReadOnly)) {
        // One line of connection, desk, last record id and last event id, parted by tabs. A file
        // written for another connection or desk is ignored, and a missing fourth field counts as
        // 0.
        const QList<QByteArray> fields = progress.readAll().trimmed().split('\t');
        if (fields.size() >= 3 && QString::fromUtf8(fields[0]) == m_connection &&
            QString::fromUtf8(fields[1]) == m_desk) {
            m_sent.lastRecordId = fields[2].toLongLong();
            m_sent.lastEventId = fields.value(3).toLongLong();
        }
    }
    send();
}

// Dropping the connection also makes the next send() ask for the centre's head and compare the
// chains again before anything goes out.
void CentralSender::unreachable(const QString &why, bool refused)
{
    m_central.reset(); // a new connection next time
    m_socket = -1;
    // Only the first failure sets the time; later ones keep it, until a send() that gets through
    // clears it. The desk thus sees how long the trouble has lasted, not when it was last tried.
    if (m_unreachableSinceMs == 0) {
        // When the trouble began: the start of the call that failed.
        const qint64 began = m_busySinceMs;
        m_unreachableSinceMs = began > 0 ? began : QDateTime::currentMSecsSinceEpoch();
    }
    ArchiveFilter after;
    after.afterId = m_sent.lastRecordId;
    // Counts records, not events, and shows 0 when the desk's archive is closed or cannot be
    // counted.
    const qint64 waiting = m_local->isOpen() ? m_local->count(after).value_or(0) : 0;
    emit stateChanged(false, waiting, m_unreachableSinceMs, why, refused);
    // A refusal lasts until somebody acts: asked again now and then, not every few seconds.
    m_retry->start(refused ? kRefusedRetryMs : kRetryMs);
}

// QSaveFile replaces the old file only on commit, so an interrupted write leaves the former one
// whole. A failed write is passed over, because send() takes its position from the centre's head
// and not from here.
void CentralSender::keepProgress()
{
    if (m_progressPath.isEmpty()) {
        return;
    }
    QSaveFile file(m_progressPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(m_connection.toUtf8() + '\t' + m_desk.toUtf8() + '\t' +
                   QByteArray::number(m_sent.lastRecordId) + '\t' +
                   QByteArray::number(m_sent.lastEventId) + '\n');
        file.commit();
    }
}

void CentralSender::send()
{
    // Cleared before anything is read: a wake() that comes during this send queues another one, so
    // a record archived after the last read is not left waiting.
    m_sendAsked = false;
    m_busySinceMs = QDateTime::currentMSecsSinceEpoch();
    // Covers each return below; a time left standing would look like a stalled call to the
    // watchdog.
    const auto done = qScopeGuard([this] { m_busySinceMs = 0; });
    if (!m_local->isOpen() && !m_local->open(ArchiveAccess::Read)) {
        m_retry->start(kRetryMs); // the desk's archive is not there yet
        return;
    }
    if (!m_central) {
        const std::optional<QString> identity = m_local->identity();
        if (!identity) {
            // Read before the desk's worker took the archive to its present layout: read anew.
            m_local = std::make_unique<RecordArchive>(m_localPath);
            m_retry->start(kRetryMs);
            return;
        }
        m_central = std::make_unique<CentralArchive>(m_connection);
        m_central->setDesk(m_desk);
        m_central->setArchiveIdentity(*identity);
        if (!m_central->open(ArchiveAccess::Use)) {
            unreachable(m_central->problem());
            return;
        }
        // Published before deskHead() is called, so that the watchdog has this connection's socket
        // if that call stalls.
        m_socket = m_central->socketDescriptor();
        const std::optional<CentralHead> head = m_central->deskHead();
        if (!head) {
            const QString refusal = centralRefusal(*m_central);
            unreachable(refusal.isEmpty() ? m_central->problem() : refusal, !refusal.isEmpty());
            return;
        }
        // What the centre holds is what counts, compared with the desk's own chain; the file
        // only tells how many wait before that.
        QString problem;
        const std::optional<DeskProgress> there = progressAfter(*m_local, *head, m_desk, problem);
        if (!there) {
            unreachable(problem, true);
            return;
        }
        m_sent = *there;
    }
    for (;;) {
        QString problem;
        bool centralFailed = false;
        m_busySinceMs = QDateTime::currentMSecsSinceEpoch(); // each batch has its own time
        const std::optional<PushedLinks> pushed =
            pushNextLinks(*m_local, *m_central, m_sent, kBatch, problem, centralFailed);
        if (!pushed) {
            // A failure of the desk's own archive keeps the connection and the position, and
            // reports no trouble with the centre.
            if (centralFailed) {
                unreachable(problem, m_central && m_central->problemCode().startsWith("OS"));
            } else {
                m_retry->start(kRetryMs); // the desk's archive is busy: its records wait a moment
            }
            return;
        }
        if (!pushed->any()) {
            break;
        }
        // Kept after each batch, so that a restart halfway counts only the records still missing.
        keepProgress();
    }
    m_unreachableSinceMs = 0;
    // From here a new send comes from wake(); the timer runs again only after a failure.
    m_retry->stop();
    emit stateChanged(true, 0, 0, QString(), false);
}

// The sender is made without a parent, since Qt does not move an object that has one to another
// thread.
CentralLink::CentralLink(const QString &localPath, const QString &connection, const QString &desk,
                         const QString &progressPath, QObject *parent)
    : QObject(parent), m_sender(new CentralSender(localPath, connection, desk, progressPath))
{
    m_thread.setObjectName(QStringLiteral("central archive"));
    m_sender->moveToThread(&m_thread);
    // With `this` as context the lambda runs on this object's thread, so m_state is written and
    // read there without a lock. CentralState takes `refused` second, whereas the signal carries
    // it last.
    connect(m_sender, &CentralSender::stateChanged, this,
            [this](bool reachable, qint64 waiting, qint64 sinceMs, const QString &problem,
                   bool refused) {
                m_state = {reachable, refused, waiting, sinceMs, problem};
                emit stateChanged();
            });
    m_thread.start();
    CentralSender *sender = m_sender;
    QMetaObject::invokeMethod(sender, [sender] { sender->start(); });
    // Lives on this thread because the sender's own event loop stands still while a call to the
    // centre blocks.
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(kWatchMs);
    connect(m_watchdog, &QTimer::timeout, this, &CentralLink::watch);
    m_watchdog->start();
}

void CentralLink::watch()
{
    const qint64 since = m_sender->busySinceMs();
    // A start time is cut for once only; the next batch or send brings a new one. A call begun at
    // 100000 is left alone at 120000, exactly at the limit, and cut at the next look.
    if (since > 0 && since != m_cutFor && QDateTime::currentMSecsSinceEpoch() - since > kStallMs) {
        m_cutFor = since;
        CentralArchive::cutSocket(m_sender->socket());
    }
}

// The sender is deleted on its own thread, where its timer lives, after the calls queued before.
// This thread blocks meanwhile and its watchdog does not tick; waitUntilDone() is the wait that
// keeps watching. Destroying the link from the sender's thread would deadlock.
CentralLink::~CentralLink()
{
    CentralSender *sender = m_sender;
    QMetaObject::invokeMethod(
        sender, [sender] { delete sender; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void CentralLink::stopWatching()
{
    m_watchdog->stop();
}

// If ten reads are archived while a send stalls, the first queues one more send and the other nine
// find the flag set and add nothing.
void CentralLink::wake()
{
    CentralSender *sender = m_sender;
    if (sender->askToSend()) {
        QMetaObject::invokeMethod(sender, [sender] { sender->send(); });
    }
}

// Queued calls run in order, so the flag is set after the sends asked for earlier have returned,
// whether they succeeded or failed.
void CentralLink::waitUntilDone()
{
    // Not a blocking call: the watchdog, on this thread, must go on watching meanwhile.
    const auto done = std::make_shared<std::atomic<bool>>(false);
    // The lambda shares ownership of the flag, so it stays valid for whichever thread lets go of
    // it last.
    QMetaObject::invokeMethod(m_sender, [done] { *done = true; });
    while (!*done) {
        // Called directly, because the timer cannot tick while this loop keeps the thread from its
        // event loop.
        watch();
        QThread::msleep(20);
    }
}

} // namespace ostra
