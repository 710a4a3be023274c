#include "CentralSender.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <limits>

namespace ostra {
namespace {

constexpr int kRetryMs = 3000;
constexpr qint64 kBatch = 5000;

} // namespace

std::optional<PushedLinks> pushNextLinks(RecordArchive &local, CentralArchive &central,
                                         DeskProgress &progress, qint64 batch, QString &problem,
                                         bool &centralFailed)
{
    centralFailed = false;
    ArchiveFilter after;
    after.afterId = progress.lastRecordId;
    std::vector<ArchiveEntry> records;
    if (!local.forEach(
            after, [&](const ArchiveEntry &entry) { records.push_back(entry); }, batch,
            ArchiveOrder::AsArchived)) {
        problem = local.problem();
        return std::nullopt;
    }
    // The events up to the batch's last record; all of them when no more records follow.
    const bool more = qint64(records.size()) == batch && records.back().seq > 0;
    const qint64 beforeSeq = more ? records.back().seq : std::numeric_limits<qint64>::max();
    std::vector<ArchiveEvent> events;
    if (!local.forEachEventAfter(progress.lastEventId, beforeSeq,
                                 [&](const ArchiveEvent &event) { events.push_back(event); })) {
        problem = local.problem();
        return std::nullopt;
    }
    PushedLinks pushed;
    if (records.empty() && events.empty()) {
        return pushed;
    }
    const std::optional<int> there = central.addFromDesk(records, events);
    if (!there) {
        problem = central.problem();
        centralFailed = true;
        return std::nullopt;
    }
    pushed.records = qint64(records.size());
    pushed.events = qint64(events.size());
    pushed.alreadyThere = *there;
    if (!records.empty()) {
        progress.lastRecordId = records.back().id;
    }
    if (!events.empty()) {
        progress.lastEventId = events.back().id;
    }
    return pushed;
}

CentralSender::CentralSender(QString localPath, QString connection, QString desk,
                             QString progressPath)
    : m_local(std::move(localPath)), m_connection(std::move(connection)), m_desk(std::move(desk)),
      m_progressPath(std::move(progressPath))
{}

CentralSender::~CentralSender() = default;

void CentralSender::start()
{
    m_retry = new QTimer(this);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &CentralSender::send);
    // How far the last run got, for this central archive and desk.
    QFile progress(m_progressPath);
    if (!m_progressPath.isEmpty() && progress.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = progress.readAll().trimmed().split('\t');
        if (fields.size() >= 3 && QString::fromUtf8(fields[0]) == m_connection &&
            QString::fromUtf8(fields[1]) == m_desk) {
            m_sent.lastRecordId = fields[2].toLongLong();
            m_sent.lastEventId = fields.value(3).toLongLong();
        }
    }
    send();
}

void CentralSender::unreachable(const QString &why)
{
    m_central.reset(); // a new connection next time
    if (m_unreachableSinceMs == 0) {
        m_unreachableSinceMs = QDateTime::currentMSecsSinceEpoch();
    }
    ArchiveFilter after;
    after.afterId = m_sent.lastRecordId;
    const qint64 waiting = m_local.isOpen() ? m_local.count(after).value_or(0) : 0;
    emit stateChanged(false, waiting, m_unreachableSinceMs, why);
    m_retry->start();
}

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
    if (!m_local.isOpen() && !m_local.open(ArchiveAccess::Read)) {
        m_retry->start(); // the desk's archive is not there yet
        return;
    }
    if (!m_central) {
        m_central = std::make_unique<CentralArchive>(m_connection);
        m_central->setDesk(m_desk);
        if (!m_central->open(ArchiveAccess::Use)) {
            unreachable(m_central->problem());
            return;
        }
        const std::optional<DeskProgress> there = m_central->deskProgress();
        if (!there) {
            unreachable(m_central->problem());
            return;
        }
        // What the centre holds is what counts; the file only tells how many wait before that.
        m_sent = *there;
    }
    for (;;) {
        QString problem;
        bool centralFailed = false;
        const std::optional<PushedLinks> pushed =
            pushNextLinks(m_local, *m_central, m_sent, kBatch, problem, centralFailed);
        if (!pushed) {
            if (centralFailed) {
                unreachable(problem);
            } else {
                m_retry->start(); // the desk's archive is busy: its records wait a moment
            }
            return;
        }
        if (!pushed->any()) {
            break;
        }
        keepProgress();
    }
    m_unreachableSinceMs = 0;
    m_retry->stop();
    emit stateChanged(true, 0, 0, QString());
}

CentralLink::CentralLink(const QString &localPath, const QString &connection, const QString &desk,
                         const QString &progressPath, QObject *parent)
    : QObject(parent), m_sender(new CentralSender(localPath, connection, desk, progressPath))
{
    m_thread.setObjectName(QStringLiteral("central archive"));
    m_sender->moveToThread(&m_thread);
    connect(m_sender, &CentralSender::stateChanged, this,
            [this](bool reachable, qint64 waiting, qint64 sinceMs, const QString &problem) {
                m_state = {reachable, waiting, sinceMs, problem};
                emit stateChanged();
            });
    m_thread.start();
    CentralSender *sender = m_sender;
    QMetaObject::invokeMethod(sender, [sender] { sender->start(); });
}

CentralLink::~CentralLink()
{
    CentralSender *sender = m_sender;
    QMetaObject::invokeMethod(
        sender, [sender] { delete sender; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void CentralLink::wake()
{
    CentralSender *sender = m_sender;
    QMetaObject::invokeMethod(sender, [sender] { sender->send(); });
}

void CentralLink::waitUntilDone()
{
    QMetaObject::invokeMethod(
        m_sender, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace ostra
