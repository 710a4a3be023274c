#pragma once
// The journal: every decoded line, on disk before it shows in the view, until the report is safe
// (saved) or the operator has said to drop it (Clear, or closing with Discard). It is what is
// left of the report when the program is killed, the session ends or the power goes, and the
// next start offers its lines back.
//
// The file is a report as a saved file holds it (Windows-1256, CR LF), at
// $XDG_STATE_HOME/Velmo/Ostra12/journal.txt (~/.local/state/...), or
// %LOCALAPPDATA%\Velmo\Ostra12\journal.txt on Windows. One window keeps it at a time.

#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <memory>
#include <string>
#include <vector>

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
    bool open();
    bool isKept() const { return m_lock != nullptr && m_problem.isEmpty(); }
    // Why the journal is not being kept, for the operator; empty while all is well.
    QString problem() const { return m_problem; }

    // What the journal held when it was opened: lines an earlier run did not get saved.
    struct Leftover
    {
        std::vector<std::string> lines; // Windows-1256, without line ends
        bool lastLineCut = false;       // the last line has no CR LF: written when power went
        QDateTime first;                // when the first and the last of them were written
        QDateTime last;
        bool isEmpty() const { return lines.empty(); }
    };
    const Leftover &leftover() const { return m_leftover; }

    // One transfer's lines, written and flushed to the disk before this returns. A failure
    // leaves the journal as it was and is told by problem(); later transfers try again.
    void append(const std::vector<std::string> &lines);
    // The lines are safe or dropped: the journal is emptied.
    void empty();
    // Keeps the journal's lines aside in journal-<date>-<time>.txt next to it and starts afresh.
    // Returns the file they are in. Throws std::runtime_error when it cannot be moved.
    QString setAside();

private:
    void readLeftover();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QString m_problem;
    Leftover m_leftover;
};

} // namespace ostra
