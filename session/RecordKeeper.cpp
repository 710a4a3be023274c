#include "RecordKeeper.h"

#include "ProgramIdentity.h"

#include "BlockDecoder.h"
#include "Language.h"
#include "ReportLines.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace ostra {
namespace {

// Typing pauses this long before the journal takes the edited report.
constexpr int kCatchUpMs = 1000;

} // namespace

RecordKeeper::RecordKeeper(Report report, const QString &journalFolder, QObject *parent)
    : QObject(parent), m_report(std::move(report)), m_journal(journalFolder),
      m_catchUp(new QTimer(this))
{
    m_catchUp->setSingleShot(true);
    m_catchUp->setInterval(kCatchUpMs);
    connect(m_catchUp, &QTimer::timeout, this, &RecordKeeper::catchUp);
    m_journal.setSyncEnded([this] {
        QMetaObject::invokeMethod(this, &RecordKeeper::takeSyncEnd, Qt::QueuedConnection);
    });
}

RecordKeeper::~RecordKeeper()
{
    {
        // What was written reaches the disk and the archive; whoever showed it is going.
        const QSignalBlocker quiet(this);
        settle();
    }
    // Before the archive they read: the central links finish the batches they have begun.
    m_central.reset();
    for (const std::unique_ptr<QThread> &retiring : m_retiring) {
        retiring->wait();
    }
    if (m_archive) {
        note(QStringLiteral("stop"),
             QStringLiteral("Ostra12 %1 at desk %2").arg(programIdentity().text(), m_desk));
    }
}

void RecordKeeper::note(const QString &kind, const QString &detail)
{
    ArchiveEvent event;
    event.kind = kind;
    event.detail = detail;
    event.atMs = QDateTime::currentMSecsSinceEpoch();
    if (!m_unshown.empty()) {
        m_unshown.back().eventsAfter.push_back(event); // after the records kept before it
    } else if (m_archive) {
        m_archive->note(event);
    } else {
        m_eventsBeforeArchive.push_back(event);
    }
}

bool RecordKeeper::openJournal()
{
    const bool kept = m_journal.open();
    QStringList said;
    if (!m_journal.damagedAside().isEmpty()) {
        said << tr("The journal of unsaved lines was not a report; it was kept aside as %1.")
                    .arg(QDir::toNativeSeparators(m_journal.damagedAside()));
    }
    if (!kept) {
        m_journalProblem = m_journal.problem();
        said << tr("Unsaved lines are not being kept against a crash: %1.").arg(m_journalProblem);
    }
    setJournalStatus(said.join(QLatin1Char(' ')));
    // Whatever becomes of them in the report, the records the journal holds belong in the archive.
    m_leftoverReport = m_journal.leftover().report;
    return kept;
}

void RecordKeeper::leftoverPutBack()
{
    if (m_journal.leftover().lastLineCut) {
        // The next write starts on a new line.
        m_journal.append(QByteArray(kLineEnd));
        tellJournalProblem();
    }
    note(QStringLiteral("restore"),
         QStringLiteral("the unsaved lines of the last run were put back in the report (%1)")
             .arg(QDir::toNativeSeparators(m_journal.filePath())));
    m_journal.releaseLeftover();
}

QString RecordKeeper::setLeftoverAside()
{
    const QString aside = m_journal.setAside();
    note(QStringLiteral("discard"),
         QStringLiteral("the unsaved lines of the last run were kept aside in %1").arg(aside));
    setJournalStatus(tr("The unsaved lines of the last run were kept aside in %1.").arg(aside));
    return aside;
}

void RecordKeeper::startArchive(const QString &archivePath, const QString &desk)
{
    // Records that wait for the archive wait beside the journal, in its care; without a journal
    // they wait in memory only.
    const QString backlog = m_journal.isOpen() ? QFileInfo(m_journal.filePath()).absolutePath() +
                                                     QStringLiteral("/archive-backlog.txt")
                                               : QString();
    m_desk = desk;
    m_archive = std::make_unique<ArchiveLink>(archivePath, backlog, desk);
    connect(m_archive.get(), &ArchiveLink::stateChanged, this, [this] {
        m_archiveStatus = archiveStatusNow();
        emit archiveStatusChanged(m_archiveStatus);
    });
    connect(m_archive.get(), &ArchiveLink::added, this, &RecordKeeper::recordsArchived);
    connect(m_archive.get(), &ArchiveLink::keptAside, this, &RecordKeeper::archiveKeptAside);
    m_archive->start(m_leftoverReport, QFileInfo(m_journal.filePath()).fileName());
    m_archive->note([&desk] {
        ArchiveEvent started;
        started.kind = QStringLiteral("start");
        started.detail =
            QStringLiteral("Ostra12 %1 at desk %2").arg(programIdentity().text(), desk);
        return started;
    }());
    for (const ArchiveEvent &event : std::exchange(m_eventsBeforeArchive, {})) {
        m_archive->note(event);
    }
    m_leftoverReport.clear();
}

void RecordKeeper::keep(const ReceivedRecords &received)
{
    // In the journal at once, where a killed program leaves them; shown, and handed to the
    // archive's thread, once they are on the disk, which a thread of the journal's own waits for
    // (the next start archives what the journal holds and the archive lacks, should the program
    // stop first). Reads that come meanwhile are written too and wait for the next sync.
    Unshown read;
    read.lines.reserve(received.records.size());
    const qint64 before = m_report.lineCount() + unshownLineCount();
    QByteArray bytes;
    for (const Record &record : received.records) {
        read.lines.push_back(formatReportLine(record, before + qint64(read.lines.size()) + 1));
        appendReportLine(bytes, read.lines.back());
    }
    if (m_archive) {
        read.entries.reserve(received.records.size());
        for (const Record &record : received.records) {
            read.entries.push_back(entryOf(record, received.receivedAtMs, received.port));
        }
    }
    writeJournal(bytes, false);
    m_unshown.push_back(std::move(read));
    if (!m_journal.syncing()) {
        syncUnshown();
    }
}

void RecordKeeper::syncUnshown()
{
    if (m_unshown.empty()) {
        return;
    }
    if (m_journal.syncInBackground()) {
        m_coveredBySync = m_unshown.size();
        return;
    }
    // Nothing of them waits for the disk: the journal is not kept, their write failed (the
    // status line says so), or a rewrite has synced them already.
    show(m_unshown.size());
}

void RecordKeeper::syncEnded(bool synced)
{
    if (!synced) {
        // What the system holds of the journal may never reach the disk: it is written anew.
        m_journalBehind = true;
        m_catchUp->start();
    }
    tellJournalProblem();
    show(std::exchange(m_coveredBySync, 0));
    syncUnshown();
}

void RecordKeeper::takeSyncEnd()
{
    if (const std::optional<bool> synced = m_journal.takeSyncEnd()) {
        syncEnded(*synced);
    }
}

void RecordKeeper::show(size_t reads)
{
    if (reads == 0) {
        return;
    }
    std::vector<std::string> lines;
    for (size_t r = 0; r < reads; ++r) {
        Unshown &read = m_unshown[r];
        lines.insert(lines.end(), std::make_move_iterator(read.lines.begin()),
                     std::make_move_iterator(read.lines.end()));
        if (m_archive && !read.entries.empty()) {
            m_archive->add(std::move(read.entries));
        }
        for (const ArchiveEvent &event : read.eventsAfter) {
            if (m_archive) {
                m_archive->note(event);
            } else {
                m_eventsBeforeArchive.push_back(event);
            }
        }
    }
    m_unshown.erase(m_unshown.begin(), m_unshown.begin() + std::ptrdiff_t(reads));
    emit linesKept(lines);
}

qint64 RecordKeeper::unshownLineCount() const
{
    qint64 count = 0;
    for (const Unshown &read : m_unshown) {
        count += qint64(read.lines.size());
    }
    return count;
}

QByteArray RecordKeeper::unshownText() const
{
    QByteArray text;
    for (const Unshown &read : m_unshown) {
        for (const std::string &line : read.lines) {
            appendReportLine(text, line);
        }
    }
    return text;
}

void RecordKeeper::settle()
{
    while (!m_unshown.empty()) {
        if (m_journal.syncing()) {
            syncEnded(m_journal.waitSynced());
        } else {
            syncUnshown();
        }
    }
}

void RecordKeeper::writeJournal(const QByteArray &newLines, bool synced)
{
    if (!m_journal.isOpen()) {
        return;
    }
    // After an edit the journal gets the whole report anew (with the lines not shown yet);
    // otherwise what it lacks is appended, lines whose write failed earlier first, so that it
    // never has a gap.
    const bool written = m_journalBehind
                             ? m_journal.rewrite(m_report.wholeText() + unshownText() + newLines)
                         : synced ? m_journal.append(m_unjournalled + newLines)
                                  : m_journal.write(m_unjournalled + newLines);
    if (written) {
        m_journalBehind = false;
        m_unjournalled.clear();
    } else if (!m_journalBehind) {
        m_unjournalled += newLines;
    }
    tellJournalProblem();
}

void RecordKeeper::reportEdited()
{
    m_journalBehind = true;
    m_catchUp->start();
}

void RecordKeeper::catchUp()
{
    settle(); // the whole report, with what waits to be shown
    if (m_journalBehind) {
        writeJournal(QByteArray());
    }
}

void RecordKeeper::reportSaved()
{
    if (!m_journal.isOpen()) {
        return;
    }
    // The journal keeps the saved lines, so that a report put back after a crash is the whole
    // report and its numbering goes on.
    const bool marked = m_journalBehind || !m_unjournalled.isEmpty()
                            ? m_journal.markSaved(m_report.wholeText())
                            : m_journal.markSaved();
    if (marked) {
        m_journalBehind = false;
        m_unjournalled.clear();
    }
    tellJournalProblem();
}

void RecordKeeper::linesDropped(qint64 linesLeft)
{
    if (linesLeft > 0) {
        m_journalBehind = true;
        writeJournal(QByteArray());
        return;
    }
    nothingUnsaved();
}

void RecordKeeper::nothingUnsaved()
{
    m_journal.discard();
    m_journalBehind = false;
    m_unjournalled.clear();
    m_catchUp->stop();
    tellJournalProblem();
}

void RecordKeeper::startCentral(const QString &connection, const QString &desk)
{
    const QString progress = m_journal.isOpen() ? QFileInfo(m_journal.filePath()).absolutePath() +
                                                      QStringLiteral("/central-sent.txt")
                                                : QString();
    retireCentral(); // the one before, if any, finishes its batch by itself
    m_desk = desk;
    if (m_archive) {
        m_archive->setDesk(desk);
    }
    m_central = std::make_unique<CentralLink>(m_archive ? m_archive->archivePath() : QString(),
                                              connection, desk, progress);
    // Whether the centre could be reached is an event of the desk's chain when it changes.
    note(QStringLiteral("central"), QStringLiteral("feeding the central archive %1 as desk %2")
                                        .arg(shownConnection(connection), desk));
    m_centralReachable = true;
    m_centralRefused = false;
    connect(m_central.get(), &CentralLink::stateChanged, this, [this] {
        const CentralState &state = m_central->state();
        if (state.reachable != m_centralReachable || state.refused != m_centralRefused) {
            m_centralReachable = state.reachable;
            m_centralRefused = state.refused;
            note(QStringLiteral("central"),
                 state.reachable ? QStringLiteral("reachable again")
                 : state.refused ? QStringLiteral("refused: %1").arg(state.problem)
                                 : QStringLiteral("unreachable: %1").arg(state.problem));
        }
        m_archiveStatus = archiveStatusNow();
        emit archiveStatusChanged(m_archiveStatus);
    });
    if (m_archive) {
        connect(m_archive.get(), &ArchiveLink::added, m_central.get(), &CentralLink::wake);
        connect(m_archive.get(), &ArchiveLink::noted, m_central.get(), &CentralLink::wake);
    }
}

void RecordKeeper::stopCentral()
{
    if (m_central) {
        note(QStringLiteral("central"), QStringLiteral("no longer feeding a central archive"));
    }
    retireCentral();
    m_archiveStatus = archiveStatusNow();
    emit archiveStatusChanged(m_archiveStatus);
}

void RecordKeeper::retireCentral()
{
    // A link lets go once the batch it has in flight is done, which over a network that has
    // gone lasts the connection's timeout, or until a stalled server answers: it finishes on a
    // thread of its own, and the caller goes on. What it sent stays sent; what it had not,
    // the next link sends (the centre says how far it got), never twice.
    m_retiring.erase(std::remove_if(m_retiring.begin(), m_retiring.end(),
                                    [](const std::unique_ptr<QThread> &retiring) {
                                        return retiring->isFinished();
                                    }),
                     m_retiring.end());
    if (!m_central) {
        return;
    }
    CentralLink *old = m_central.release();
    old->stopWatching();
    old->disconnect(this);
    if (m_archive) {
        disconnect(m_archive.get(), nullptr, old, nullptr);
    }
    std::unique_ptr<QThread> retiring(QThread::create([old] { delete old; }));
    old->moveToThread(retiring.get());
    retiring->start();
    m_retiring.push_back(std::move(retiring));
}

QString RecordKeeper::centralProblem() const
{
    return m_central && !m_central->state().reachable ? m_central->state().problem : QString();
}

QString RecordKeeper::archiveStatusNow() const
{
    QString central;
    if (m_central && m_central->state().refused) {
        const CentralState &state = m_central->state();
        central = digitsForPeople(tr("Central archive refuses this desk's records: %1 %n records "
                                     "waiting.",
                                     nullptr, int(state.waiting))
                                      .arg(state.problem));
    } else if (m_central && !m_central->state().reachable) {
        const CentralState &state = m_central->state();
        central = digitsForPeople(tr("Central archive unreachable since %1, %n records waiting.",
                                     nullptr, int(state.waiting))
                                      .arg(QDateTime::fromMSecsSinceEpoch(state.unreachableSinceMs)
                                               .toLocalTime()
                                               .toString(QStringLiteral("HH:mm"))));
    }
    const ArchiveState &state = m_archive->state();
    if (state.open && state.waiting == 0) {
        return central;
    }
    QString text = tr("Received records are not being archived: %1.").arg(state.problem);
    if (state.waiting > 0) {
        text += digitsForPeople(
            tr(" %n records wait here and are archived once the archive can be written.", nullptr,
               int(state.waiting)));
    }
    return central.isEmpty() ? text : text + QLatin1Char(' ') + central;
}

void RecordKeeper::tellJournalProblem()
{
    if (m_journal.problem() == m_journalProblem) {
        return;
    }
    m_journalProblem = m_journal.problem();
    setJournalStatus(
        m_journalProblem.isEmpty()
            ? QString()
            : tr("Unsaved lines are not being kept against a crash: %1.").arg(m_journalProblem));
}

void RecordKeeper::setJournalStatus(const QString &text)
{
    m_journalStatus = text;
    emit journalStatusChanged(text);
}

} // namespace ostra
