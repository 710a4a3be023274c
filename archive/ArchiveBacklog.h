#pragma once
// Records the archive has not taken yet (its file locked by another program, a full disk, a
// folder that cannot be written), in the order they came. They are kept in memory and, beside the
// journal, in a file synced before the report shows them, so that neither a close nor a kill
// loses them: the next start offers them to the archive first.
//
// The file holds one record a line: its columns, its raw bytes in hex, when and where it came
// from (text in hex, so that no identifier or port name can break a line). A line cut short by a
// crash is left out.
//
// Events the archive has not taken wait the same way, in a second file beside the first
// ("…-events.txt"), which is rewritten whole as they go in: they are few.

#include "RecordArchive.h"

#include <QString>

#include <optional>

#include <vector>

namespace ostra {

class ArchiveBacklog
{
public:
    // The backlog kept in `filePath`; empty path: in memory only.
    explicit ArchiveBacklog(QString filePath = QString());

    QString filePath() const { return m_path; }
    // Reads what an earlier run left waiting. Nothing is lost when the file cannot be read: it
    // stays where it is.
    void load();
    bool isEmpty() const { return m_entries.empty(); }
    qint64 size() const { return qint64(m_entries.size()); }
    const std::vector<ArchiveEntry> &entries() const { return m_entries; }

    // These records wait too, after the others. False (with problem()) when the file could not
    // take them: they still wait in memory.
    bool keep(const std::vector<ArchiveEntry> &entries);
    // The archive has taken them all: the file goes.
    void clear();

    const std::vector<ArchiveEvent> &events() const { return m_events; }
    // This event waits too, after the others; in memory only until writeEvents().
    void addEvent(const ArchiveEvent &event);
    // Every event that waits is on disk. False (with problem()) when it could not be written.
    bool writeEvents();
    // The archive took the first event.
    void eventTaken();
    QString eventsFilePath() const { return m_eventsPath; }
    QString problem() const { return m_problem; }

    // One record as a line of the file, and back.
    static QByteArray lineOf(const ArchiveEntry &entry);
    static std::optional<ArchiveEntry> entryOfLine(const QByteArray &line);
    static QByteArray lineOf(const ArchiveEvent &event);
    static std::optional<ArchiveEvent> eventOfLine(const QByteArray &line);

private:
    QString m_path;
    std::vector<ArchiveEntry> m_entries;
    size_t m_onDisk = 0;    // the first this many of m_entries are in the file
    bool m_cutTail = false; // the file ends in a line cut short
    QString m_eventsPath;
    std::vector<ArchiveEvent> m_events;
    bool m_eventsOnDisk = true; // the events file holds every event of m_events
    QString m_problem;
};

} // namespace ostra
