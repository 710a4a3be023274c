#pragma once
// The journal: the report as it stands, on disk before any received line shows in the view, so
// that a killed program, an ended session or a power cut loses nothing. The next start offers it
// back when it holds lines that were not saved.
//
// The file is a report as a saved file holds it (Windows-1256, every line ending in CR LF), at
// $XDG_STATE_HOME/Velmo/Ostra12/journal.txt (~/.local/state/...), or
// %LOCALAPPDATA%\Velmo\Ostra12\journal.txt on Windows. Received lines are appended; when the
// operator has edited the report (typed a note, restored one) the whole report is written anew.
// After a save the journal keeps the saved lines, and journal.saved beside it says how many of
// its bytes were saved, so that numbering goes on from the whole report when it is put back.
// One window keeps it at a time.

#include "BackgroundSync.h"
#include "ExclusiveFileLock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace ostra {

class ReportJournal
{
public:
    // The journal in `folder` (by default the folder above). Nothing is touched until open().
    explicit ReportJournal(QString folder = defaultFolder());
    ~ReportJournal();

    static QString defaultFolder();
    QString filePath() const;

    // Takes the journal for this window. False when it cannot be kept (another window keeps it,
    // or the folder cannot be written); problem() then says why, and the window goes on without.
    // A journal that is not a report of this user (not a regular file, a link, binary data) is
    // kept aside first, and damagedAside() names where.
    bool open();
    bool isOpen() const { return m_lock != nullptr; }
    // Why the journal is not being kept, for the operator; empty while all is well.
    QString problem() const { return m_problem; }
    QString damagedAside() const { return m_damagedAside; }

    // What the journal held when it was opened: the report as an earlier run left it.
    struct Leftover
    {
        QByteArray report;        // Windows-1256, lines ending in CR LF (but a cut last one)
        qint64 lines = 0;         // all its lines, the saved ones included
        qint64 unsavedLines = 0;  // the lines after the last save
        bool lastLineCut = false; // the last line has no CR LF: written when power went
        QByteArray lastLine;      // the last line, as it stands
        QDateTime first;          // since when the unsaved lines were written, and until when
        QDateTime last;
        bool hasUnsavedLines() const { return unsavedLines > 0; }
    };
    const Leftover &leftover() const { return m_leftover; }
    // The leftover is in the report again (or was set aside): its copy here is let go.
    void releaseLeftover() { m_leftover = Leftover(); }

    // Appends lines (each ending in CR LF), flushed to the disk before this returns. False on a
    // failure, which leaves the journal as it was and is told by problem().
    bool append(const QByteArray &lines);
    // Appends lines as append() does, but hands them to the system only: syncInBackground() then
    // pushes them to the disk without the caller waiting (what the system holds survives the
    // program, not a power cut).
    bool write(const QByteArray &lines);
    // Starts pushing what was written to the disk on a thread of its own. False when there is
    // nothing to push (no file open) or a sync's end has not been taken yet.
    bool syncInBackground();
    bool syncing() const { return m_sync.inFlight(); }
    // `ended` runs on the sync's thread when a background sync ends; the journal's own thread
    // then takes the end with takeSyncEnd().
    void setSyncEnded(std::function<void()> ended) { m_sync.setEnded(std::move(ended)); }
    // Whether the sync in flight has ended, and how: nothing while it runs; false when the lines
    // did not reach the disk (problem() says why).
    std::optional<bool> takeSyncEnd();
    // Waits for the sync in flight, then takes its end as takeSyncEnd() does (true when none).
    bool waitSynced();
    // Makes `report` (lines ending in CR LF) the whole journal, in one step: a failure leaves the
    // old journal as it was. The lines saved before stay saved when `report` begins with them as
    // they were saved; otherwise none counts as saved.
    bool rewrite(const QByteArray &report);
    // The report was saved; `report` is what the journal must hold (null: what it holds already).
    bool markSaved(const QByteArray &report = QByteArray());
    // The lines are safe or dropped: the journal is removed.
    void discard();
    // Keeps the journal's lines aside in journal-<date>-<time>.txt next to it and starts afresh.
    // Returns the file they are in. Throws Error when it cannot be moved.
    QString setAside();

private:
    QString markPath() const;
    QString asideName(const QString &kind) const;
    void keepAsideIfDamaged();
    void readLeftover();
    bool openForAppending();
    bool writeLines(const QByteArray &lines, bool synced);
    bool syncEnded(const Outcome<void> &outcome);
    void closeFile();
    bool writeMark(qint64 savedBytes);
    void removeMark();

    QString m_folder;
    std::unique_ptr<ExclusiveFileLock> m_lock;
    std::unique_ptr<QFile> m_file; // kept open between appends
    QString m_problem;
    QString m_damagedAside;
    Leftover m_leftover;
    BackgroundSync m_sync; // last, so that it ends before the file it syncs is let go
};

} // namespace ostra
