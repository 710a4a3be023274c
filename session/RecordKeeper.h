#pragma once
// The keeper of what a line receives. Each read's records are numbered after the report's last
// line and written to the journal at once; a thread of the journal's own pushes them to the
// disk, and then they are given out to be shown (a line is safe the moment it shows) and handed
// to the archive's own thread, which takes them in order. The caller's thread never waits for
// the disk. Whoever shows the report (the window, or ostra12-listen's standard output) only
// shows the lines linesKept() gives and the texts the keeper says, and tells it when the report
// was edited, saved or cleared.
//
// Records the archive cannot take yet wait in its backlog beside the journal; records an earlier
// run left in the journal that the archive lacks are archived when the archive starts.

#include "ArchiveWorker.h"
#include "CentralSender.h"
#include "LineSession.h"
#include "ReportJournal.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace ostra {

class RecordKeeper : public QObject
{
    Q_OBJECT

public:
    // What the keeper reads of the report it keeps: its number of lines (received lines are
    // numbered after them) and its whole text as the journal holds it (after an edit).
    struct Report
    {
        std::function<qint64()> lineCount;
        std::function<QByteArray()> wholeText;
    };

    // The journal is kept in `journalFolder`, once openJournal() takes it.
    explicit RecordKeeper(Report report,
                          const QString &journalFolder = ReportJournal::defaultFolder(),
                          QObject *parent = nullptr);
    // Lets the archive's thread finish what it was handed.
    ~RecordKeeper() override;

    // Takes the journal. False when it cannot be kept; journalStatus() says why and receiving
    // goes on without it. Without it (a listener), received lines are kept by the archive only.
    bool openJournal();
    bool journalOpen() const { return m_journal.isOpen(); }
    QString journalPath() const { return m_journal.filePath(); }
    // What the journal held when it was opened.
    const ReportJournal::Leftover &leftover() const { return m_journal.leftover(); }
    // The leftover is in the report again; a cut last line stays a line of its own.
    void leftoverPutBack();
    // Keeps the leftover aside beside the journal; returns the file. Throws Error.
    QString setLeftoverAside();

    // Starts the archive's thread on `archivePath`, archiving as desk `desk`; the leftover's
    // records it lacks go in first.
    void startArchive(const QString &archivePath, const QString &desk);
    ArchiveLink *archive() const { return m_archive.get(); }
    // Feeds the central archive named by `connection` from the archive (after startArchive()),
    // as desk `desk` (the archive archives as that desk from now on), on a thread of its own;
    // the status line says when it cannot be reached.
    void startCentral(const QString &connection, const QString &desk);
    // No longer feeds a central archive (what was sent stays sent); returns at once, whatever
    // the centre's state (a batch in flight ends by itself).
    void stopCentral();
    CentralLink *central() const { return m_central.get(); }
    // Why the central archive cannot be reached (libpq's words), for a tooltip; empty when it
    // can.
    QString centralProblem() const;

    // Journals a read's records as numbered report lines; linesKept() gives them out once they
    // are on the disk (at once without a journal), in order, and they go to the archive then.
    void keep(const ReceivedRecords &received);
    // Gives out every line kept so far, waiting for the disk if it must. Called before the
    // report is saved or lines are dropped from it: the lines it gives belong to what the
    // operator saves or keeps.
    void settle();

    // The report changed other than by keep(): the journal takes it whole once typing pauses.
    void reportEdited();
    // The report was saved as it stands (after settle()): the journal keeps it, marked saved.
    void reportSaved();
    // Every line the operator saw was dropped (after settle()); `linesLeft` came meanwhile and
    // stay.
    void linesDropped(qint64 linesLeft);
    // Nothing unsaved is left (after settle()): the journal is removed.
    void nothingUnsaved();

    // Notes an event in the archive's chain (`kind` one word: "save", "clear"...), in order
    // with the records kept before it.
    void note(const QString &kind, const QString &detail);

    // What the status line says of the journal and the archive; empty while all is well.
    QString journalStatus() const { return m_journalStatus; }
    QString archiveStatus() const { return m_archiveStatus; }

signals:
    // Kept lines (Windows-1256, without line ends), for the report to show after its own.
    void linesKept(const std::vector<std::string> &lines);
    void journalStatusChanged(const QString &text);
    void archiveStatusChanged(const QString &text);
    // A read's records were archived; `alreadyThere` of them were there before.
    void recordsArchived(int alreadyThere);
    // The archive was damaged and kept aside as `path`; a new one was started.
    void archiveKeptAside(const QString &path);

private:
    void writeJournal(const QByteArray &newLines, bool synced = true);
    void syncUnshown();
    void takeSyncEnd();
    void syncEnded(bool synced);
    void show(size_t reads);
    qint64 unshownLineCount() const;
    QByteArray unshownText() const; // as the journal holds them
    void catchUp();
    void tellJournalProblem();
    void setJournalStatus(const QString &text);
    QString archiveStatusNow() const;
    void retireCentral();

    Report m_report;
    ReportJournal m_journal;
    std::unique_ptr<ArchiveLink> m_archive;
    std::unique_ptr<CentralLink> m_central;
    std::vector<std::unique_ptr<QThread>> m_retiring; // links let go, finishing their batches
    QString m_desk;                                   // the desk the archive archives as
    bool m_centralReachable = true;                   // as last noted in the chain
    bool m_centralRefused = false;
    QTimer *m_catchUp = nullptr;  // writes an edited report to the journal once typing pauses
    QByteArray m_leftoverReport;  // the last run's journal, until the archive's thread has it
    bool m_journalBehind = false; // edited since the journal last held the whole report
    QByteArray m_unjournalled;    // lines whose journal write failed, in order
    // Reads kept but not given out yet: written to the journal, waiting for the disk.
    struct Unshown
    {
        std::vector<std::string> lines;
        std::vector<ArchiveEntry> entries;
        std::vector<ArchiveEvent> eventsAfter; // noted after them
    };
    std::vector<Unshown> m_unshown;
    size_t m_coveredBySync = 0; // the first of them, written before the sync in flight began
    QString m_journalProblem;   // the journal's problem as last told
    QString m_journalStatus;
    QString m_archiveStatus;                         // as the archive's thread last told it
    std::vector<ArchiveEvent> m_eventsBeforeArchive; // noted before the archive started
};

} // namespace ostra
