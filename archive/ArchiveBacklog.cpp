/*
 * Holds archive entries and events in memory and mirrors them in two text files, so that they can
 * be read back on a later run. Entries are only appended to their file, and a count of those
 * already written tells the next write where to begin; events are few enough to handle as a list
 * whose file is replaced whole at each change written. Loading adds to what is in memory, so it
 * belongs before anything is added. With an empty path everything stays in memory and the writing
 * steps report success.
 */
#include "ArchiveBacklog.h"

#include "OutputFile.h"
#include "PlatformFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ostra {
namespace {

constexpr char kVersion[] = "1";
// The version, twelve values and the closing "end". A change to the fields must be made in lineOf,
// in entryOfLine with its indexes, and here together.
constexpr int kFields = 14;
constexpr char kEventVersion[] = "e1";
constexpr int kEventFields = 6;

} // namespace

ArchiveBacklog::ArchiveBacklog(QString filePath) : m_path(std::move(filePath))
{
    if (!m_path.isEmpty()) {
        const QFileInfo info(m_path);
        // The events file sits beside the entries file: "d/backlog.txt" gives
        // "d/backlog-events.txt".
        m_eventsPath = info.path() + QLatin1Char('/') + info.completeBaseName() +
                       QStringLiteral("-events.txt");
        protectFromOutput(m_path);
        protectFromOutput(m_eventsPath);
    }
}

QByteArray ArchiveBacklog::lineOf(const ArchiveEvent &event)
{
    // Texts are written as the hex of their UTF-8, so a tab or line break inside one cannot be
    // taken for a separator. Time 1000, kind "ab", no detail and record 7 give the fields e1,
    // 1000, 6162, an empty one, 7 and end.
    return QByteArrayList{kEventVersion,
                          QByteArray::number(event.atMs),
                          event.kind.toUtf8().toHex(),
                          event.detail.toUtf8().toHex(),
                          QByteArray::number(event.recordId),
                          QByteArray("end")}
               .join('\t') +
           '\n';
}

std::optional<ArchiveEvent> ArchiveBacklog::eventOfLine(const QByteArray &line)
{
    const QByteArrayList fields = line.split('\t');
    // The count and the closing "end" turn away a line that was cut short: its last number could
    // otherwise pass as a smaller one.
    if (fields.size() != kEventFields || fields[0] != kEventVersion || fields[5] != "end") {
        return std::nullopt;
    }
    bool atOk = false;
    bool recordOk = false;
    ArchiveEvent event;
    event.atMs = fields[1].toLongLong(&atOk);
    event.kind = QString::fromUtf8(QByteArray::fromHex(fields[2]));
    event.detail = QString::fromUtf8(QByteArray::fromHex(fields[3]));
    event.recordId = fields[4].toLongLong(&recordOk);
    // An event without a kind is dropped like one with an unreadable number; an empty detail is
    // accepted.
    if (!atOk || !recordOk || event.kind.isEmpty()) {
        return std::nullopt;
    }
    return event;
}

void ArchiveBacklog::addEvent(const ArchiveEvent &event)
{
    m_events.push_back(event);
    // Adding writes nothing: with a path the list is marked as differing from its file until
    // writeEvents succeeds. Without one it counts as written, so writeEvents returns at once.
    m_eventsOnDisk = m_path.isEmpty();
}

bool ArchiveBacklog::writeEvents()
{
    if (m_eventsOnDisk) {
        return true;
    }
    if (m_events.empty()) {
        // No events means no file, so the next load finds nothing to offer again.
        QFile::remove(m_eventsPath);
        m_eventsOnDisk = true;
        return true;
    }
    QByteArray lines;
    for (const ArchiveEvent &event : m_events) {
        lines += lineOf(event);
    }
    // Whole or not at all: the file before stays until the new one is complete.
    QSaveFile file(m_eventsPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size() || !file.commit()) {
        // The mark stays false on failure, so the next call writes the whole list again.
        m_problem = file.errorString();
        return false;
    }
    m_eventsOnDisk = true;
    return true;
}

void ArchiveBacklog::eventTaken()
{
    if (m_events.empty()) {
        return;
    }
    // Events leave in the order they were added, so the one taken must be the first in the list.
    m_events.erase(m_events.begin());
    if (m_path.isEmpty()) {
        return;
    }
    // An event the archive has may otherwise be offered again after a crash.
    m_eventsOnDisk = false;
    // If this write fails, the old file still names the event, and the mark makes the next
    // writeEvents try again.
    writeEvents();
}

QByteArray ArchiveBacklog::lineOf(const ArchiveEntry &e)
{
    const auto number = [](qint64 value) { return QByteArray::number(value); };
    const auto text = [](const QString &value) { return value.toUtf8().toHex(); };
    return QByteArrayList{kVersion,
                          number(e.blockDate),
                          number(e.firstReading),
                          text(e.firstTime),
                          number(e.secondReading),
                          text(e.secondTime),
                          number(e.difference),
                          number(e.codeA),
                          number(e.codeB),
                          text(e.identifier),
                          e.raw.toHex(),
                          number(e.receivedAtMs),
                          text(e.source),
                          QByteArray("end")}
               .join('\t') +
           '\n';
}

std::optional<ArchiveEntry> ArchiveBacklog::entryOfLine(const QByteArray &line)
{
    const QByteArrayList fields = line.split('\t');
    if (fields.size() != kFields || fields[0] != kVersion || fields[13] != "end") {
        return std::nullopt;
    }
    bool ok = true;
    // One bad number spoils the whole entry: once `ok` is false it stays false, whatever the later
    // fields hold. An empty field or "12x" counts as bad.
    const auto number = [&](const QByteArray &field) {
        bool good = false;
        const qint64 value = field.toLongLong(&good);
        ok = ok && good;
        return value;
    };
    const auto text = [](const QByteArray &field) {
        return QString::fromUtf8(QByteArray::fromHex(field));
    };
    ArchiveEntry entry;
    entry.blockDate = number(fields[1]);
    entry.firstReading = std::int32_t(number(fields[2]));
    entry.firstTime = text(fields[3]);
    entry.secondReading = std::int32_t(number(fields[4]));
    entry.secondTime = text(fields[5]);
    entry.difference = std::int32_t(number(fields[6]));
    entry.codeA = int(number(fields[7]));
    entry.codeB = int(number(fields[8]));
    entry.identifier = text(fields[9]);
    entry.raw = QByteArray::fromHex(fields[10]);
    entry.receivedAtMs = number(fields[11]);
    entry.source = text(fields[12]);
    if (!ok) {
        return std::nullopt;
    }
    return entry;
}

void ArchiveBacklog::load()
{
    if (m_path.isEmpty()) {
        return;
    }
    if (QFileInfo::exists(m_eventsPath)) {
        QFile events;
        if (const Outcome<void> opened = openRegularFile(events, m_eventsPath, QIODevice::ReadOnly);
            !opened) {
            // Trouble with the events file is noted, but the entries are still loaded.
            m_problem = opened.problem;
        } else {
            while (!events.atEnd()) {
                const QByteArray line = events.readLine();
                if (std::optional<ArchiveEvent> event = eventOfLine(line.trimmed())) {
                    m_events.push_back(std::move(*event));
                }
            }
        }
    }
    if (!QFileInfo::exists(m_path)) {
        return;
    }
    QFile file;
    const Outcome<void> opened = openRegularFile(file, m_path, QIODevice::ReadOnly);
    if (!opened) {
        m_problem = opened.problem;
        return;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n')) {
            // Cut short when the program stopped (its records are in the journal): what is
            // added later starts on a line of its own.
            m_cutTail = true;
            break;
        }
        // Only the line break is taken off before parsing. A line that does not parse is passed
        // over and the reading goes on.
        if (std::optional<ArchiveEntry> entry = entryOfLine(line.chopped(1))) {
            m_entries.push_back(std::move(*entry));
        }
    }
    // Counts entries in memory, not lines in the file: five lines with one unreadable give 4, and
    // the next keep starts at index 4.
    m_onDisk = m_entries.size();
}

bool ArchiveBacklog::keep(const std::vector<ArchiveEntry> &entries)
{
    // Memory comes first, so the entries are held even when the write below fails and false is
    // returned.
    m_entries.insert(m_entries.end(), entries.begin(), entries.end());
    if (m_path.isEmpty() || m_onDisk == m_entries.size()) {
        return true;
    }
    // Those a failed write left in memory only go first.
    QByteArray lines = m_cutTail ? QByteArray("\n") : QByteArray();
    // With 3 on disk and 2 added, indexes 3 and 4 are written. If that fails the count stays 3,
    // and a later call with one more entry writes 3, 4 and 5.
    for (size_t i = m_onDisk; i < m_entries.size(); ++i) {
        lines += lineOf(m_entries[i]);
    }
    QFile file;
    const Outcome<void> opened = openRegularFile(
        file, m_path, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    if (!opened) {
        m_problem = opened.problem;
        return false;
    }
    // Unbuffered, so the count returned reflects what the system accepted, and the sync must
    // succeed too before the entries count as on disk.
    if (file.write(lines) != lines.size() || !syncToDisk(file)) {
        m_problem = whyFailed(file);
        return false;
    }
    m_onDisk = m_entries.size();
    m_cutTail = false;
    m_problem.clear();
    return true;
}

// Drops the entries and their file but leaves the events alone. With the count back at 0 and no
// cut line to close, the next keep starts a new file from index 0.
void ArchiveBacklog::clear()
{
    m_entries.clear();
    m_onDisk = 0;
    m_cutTail = false;
    m_problem.clear();
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
    }
}

} // namespace ostra
