#include "ArchiveWorker.h"

#include <QDateTime>
#include <QTimer>

namespace ostra {
namespace {

// How long an add waits for another program's hold on the archive: the usual wait, and the
// brief one while records already wait for it.
constexpr int kArchiveWaitMs = 5000;
constexpr int kArchiveRetryWaitMs = 100;
// How often records that wait are offered to the archive again.
constexpr int kArchiveRetryMs = 2000;
// The journal's records go to the archive this many at a time.
constexpr size_t kJournalBatch = 5000;

} // namespace

ArchiveWorker::ArchiveWorker(QString archivePath, QString backlogPath, const QString &desk)
    : m_archive(std::move(archivePath)), m_backlog(std::move(backlogPath))
{
    m_archive.setDesk(desk);
    m_archive.keepTemporariesInMemory(); // this connection only adds what is received
}

ArchiveWorker::~ArchiveWorker() = default;

void ArchiveWorker::start(const QByteArray &journalled, const QString &journalName)
{
    m_retry = new QTimer(this);
    m_retry->setInterval(kArchiveRetryMs);
    connect(m_retry, &QTimer::timeout, this, &ArchiveWorker::retry);
    m_backlog.load();
    ensureOpen();
    if (!m_backlog.isEmpty() || !m_backlog.events().empty()) {
        addNow({});
    }
    // The journal the last run left may hold records that waited for the archive when it was
    // killed: those the archive lacks go in now (what it has is not stored again).
    std::vector<ArchiveEntry> entries;
    qsizetype at = 0;
    while (at < journalled.size()) {
        qsizetype end = journalled.indexOf('\n', at);
        end = end < 0 ? journalled.size() : end;
        QByteArray line = journalled.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (std::optional<ArchiveEntry> entry = entryOfReportLine(line, journalName)) {
            entries.push_back(std::move(*entry));
        }
        if (entries.size() == kJournalBatch || (at >= journalled.size() && !entries.empty())) {
            addNow(entries);
            entries.clear();
        }
    }
    tell();
}

void ArchiveWorker::add(const std::vector<ArchiveEntry> &entries)
{
    const std::optional<int> alreadyThere = addNow(entries);
    if (alreadyThere) {
        emit added(*alreadyThere);
    }
    tell();
}

void ArchiveWorker::note(const ArchiveEvent &event)
{
    m_backlog.addEvent(event);
    if (addNow({}) && m_backlog.events().empty()) {
        emit noted();
    }
    tell();
}

bool ArchiveWorker::noteWaitingEvents()
{
    while (!m_backlog.events().empty()) {
        if (!m_archive.addEvent(m_backlog.events().front())) {
            return false;
        }
        m_backlog.eventTaken();
    }
    return true;
}

bool ArchiveWorker::ensureOpen()
{
    if (m_archive.isOpen()) {
        return true;
    }
    if (!m_archive.open()) {
        return false;
    }
    if (!m_archive.keptAside().isEmpty() && m_archive.keptAside() != m_toldKeptAside) {
        m_toldKeptAside = m_archive.keptAside();
        emit keptAside(m_toldKeptAside);
    }
    return true;
}

std::optional<int> ArchiveWorker::addNow(const std::vector<ArchiveEntry> &entries)
{
    // Records that could not be archived before go first, in the order they came.
    std::optional<int> alreadyThere;
    if (ensureOpen()) {
        m_archive.setBusyTimeout(m_backlog.isEmpty() ? kArchiveWaitMs : kArchiveRetryWaitMs);
        if (m_backlog.isEmpty()) {
            alreadyThere = entries.empty() ? std::optional<int>(0) : m_archive.add(entries);
        } else {
            std::vector<ArchiveEntry> all = m_backlog.entries();
            all.insert(all.end(), entries.begin(), entries.end());
            alreadyThere = m_archive.add(all);
            if (alreadyThere) {
                m_backlog.clear();
            }
        }
    }
    if (!alreadyThere) {
        m_backlog.keep(entries);
    }
    // Events follow the records that came before them.
    const bool eventsNoted = alreadyThere && noteWaitingEvents();
    if (!eventsNoted) {
        m_backlog.writeEvents(); // a crash while they wait does not lose them
    }
    if (m_retry != nullptr) {
        if (alreadyThere && eventsNoted && m_backlog.isEmpty()) {
            m_retry->stop();
        } else if (!m_retry->isActive()) {
            m_retry->start();
        }
    }
    return alreadyThere;
}

void ArchiveWorker::retry()
{
    if (addNow({})) {
        emit added(0);
    }
    tell();
}

void ArchiveWorker::tell()
{
    const bool open = m_archive.isOpen();
    emit stateChanged(open, m_backlog.size(),
                      open && m_backlog.isEmpty() ? QString() : m_archive.problem());
}

ArchiveLink::ArchiveLink(const QString &archivePath, const QString &backlogPath,
                         const QString &desk, QObject *parent)
    : QObject(parent), m_archivePath(archivePath),
      m_worker(new ArchiveWorker(archivePath, backlogPath, desk))
{
    m_thread.setObjectName(QStringLiteral("archive"));
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &ArchiveWorker::keptAside, this, &ArchiveLink::keptAside);
    connect(m_worker, &ArchiveWorker::added, this, &ArchiveLink::added);
    connect(m_worker, &ArchiveWorker::noted, this, &ArchiveLink::noted);
    connect(m_worker, &ArchiveWorker::stateChanged, this,
            [this](bool open, qint64 waiting, const QString &problem) {
                m_state = {open, waiting, problem};
                emit stateChanged();
            });
    m_thread.start();
}

ArchiveLink::~ArchiveLink()
{
    // What was handed over is done first (archived, or in the backlog on disk); the worker and
    // its connection then go in their own thread.
    ArchiveWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ArchiveLink::start(const QByteArray &journalled, const QString &journalName)
{
    ArchiveWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, journalled, journalName] { worker->start(journalled, journalName); });
}

void ArchiveLink::add(std::vector<ArchiveEntry> entries)
{
    ArchiveWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker,
                              [worker, entries = std::move(entries)] { worker->add(entries); });
}

void ArchiveLink::note(ArchiveEvent event)
{
    if (event.atMs <= 0) {
        event.atMs = QDateTime::currentMSecsSinceEpoch();
    }
    ArchiveWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, event] { worker->note(event); });
}

void ArchiveLink::setDesk(const QString &desk)
{
    ArchiveWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, desk] { worker->setDesk(desk); });
}

void ArchiveLink::waitUntilDone()
{
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace ostra
