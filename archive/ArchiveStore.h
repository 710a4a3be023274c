#pragma once
// What the program asks of an archive, whatever keeps it: the records (each weighing once, in
// the order they came), pages of them by key, counts and totals, one record, its printed
// tickets. Stores implement ArchiveStore: SQLite (RecordArchive, the embedded default) first.
// No SQL crosses this interface; what makes a store fast (its statements, its indexes, its
// pragmas) stays inside it.

#include "BlockDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QSysInfo>

#include <functional>
#include <optional>
#include <vector>

namespace ostra {

// One archived weighing, in the archive's own terms.
struct ArchiveEntry
{
    qint64 id = 0;        // given by the archive; 0 before it is stored
    qint64 blockDate = 0; // year * 1000000 + month * 1000 + day, as the device sent them
    std::int32_t firstReading = 0;
    QString firstTime; // "08:15" as the report shows it; empty when there is none
    std::int32_t secondReading = 0;
    QString secondTime;
    std::int32_t difference = 0;
    int codeA = 0;
    int codeB = 0;
    QString identifier;       // "12ب345", in the order the report writes it
    QByteArray raw;           // the record's 16 bytes as the line brought them; empty when imported
    qint64 receivedAtMs = -1; // UTC, ms since 1970; -1 when imported
    QString source;           // the port ("Com1") or the imported file's name
    qint64 seq = 0;           // its link in the archive's chain; 0 before it is stored
    QByteArray digest;        // the chain's digest at its link
    QString desk;             // in the central archive, the desk that sent it first
    // The desk its link names: the desk that archived it. None in links made before links named
    // their desk (those keep the bytes they were made of).
    std::optional<QString> linkDesk;

    // "1391/05/12", as the report writes it.
    QString blockDateText() const;
    // "2012-08-02" when the block date is a valid Persian date, else empty.
    QString gregorianDate() const;
    // The report's line for it, numbered `lineNumber`, in Windows-1256 bytes.
    QByteArray reportLine(qint64 lineNumber) const;
};

// Something that happened to the archive or the records, kept in the archive's chain beside
// them: the program started, a report was saved, a record was voided...
struct ArchiveEvent
{
    qint64 id = 0;
    qint64 seq = 0;
    qint64 atMs = 0;     // UTC, ms since 1970
    QString kind;        // one word, the same in every language: "save", "void", "verify"...
    QString detail;      // what it concerned, for people
    qint64 recordId = 0; // the record it names (a void), or 0
    QByteArray digest;
    QString desk; // in the central archive, the desk it happened at
};

// A record received from the line at `receivedAtMs` (UTC, ms since 1970; -1: not known) on
// `port`, or read from a file named `port`.
ArchiveEntry entryOf(const Record &record, qint64 receivedAtMs, const QString &port);
// A line of a saved report (Windows-1256, without its line end) as an entry from `file`; nothing
// when the line is not a record's (a typed note).
std::optional<ArchiveEntry> entryOfReportLine(const QByteArray &line, const QString &file);
// Appends `value` in decimal, zero-padded to `width` digits after any sign: quicker than
// QByteArray::number() and QString::arg() where a million records are written.
void appendDecimal(QByteArray &out, qint64 value, int width = 0);

// The hash the archive finds a record's identity by (its report line without the number).
qint64 identityHash(const ArchiveEntry &entry);
// "1391/05/12" as a block date (in Latin, Persian or Arabic-Indic digits); nothing when it is
// not one.
std::optional<qint64> parseBlockDate(const QString &text);

// Which records a query takes: block dates from and to (inclusive), a part of the identifier,
// code A, code B. Unset parts take every record.
struct ArchiveFilter
{
    std::optional<qint64> from;
    std::optional<qint64> to;
    QString identifierPart;
    std::optional<int> codeA;
    std::optional<int> codeB;
    // For paging newest first by key: only records before this block date and id.
    std::optional<std::pair<qint64, qint64>> before;
    // Only records archived after the one with this id.
    std::optional<qint64> afterId;
    // Only the records of this desk (a desk's own archive holds its own only).
    QString desk;
};

// The sums over a group of records.
struct ArchiveTotals
{
    QString group; // the day, identifier or code; empty for the grand total
    qint64 records = 0;
    qint64 firstReadings = 0;
    qint64 secondReadings = 0;
    qint64 differences = 0;
    // Voided records are left out of the figures above and counted here: how many, and their
    // differences (the net weight they would have added).
    qint64 voidRecords = 0;
    qint64 voidDifferences = 0;
};

enum class TotalsBy
{
    Day,
    Identifier,
    CodeA,
    CodeB,
    Desk
};

// The order records are read in: by block date, then by arrival; or the newest day first, and
// within a day the last to arrive first; or as the archive took them.
enum class ArchiveOrder
{
    OldestFirst,
    NewestFirst,
    AsArchived // in the order the archive took them
};

// How a program uses an archive. Keep: it is about to write records, so it may make a new
// archive where there is none and set a damaged one of ours aside. Use: an existing archive,
// read and marked (printed tickets). Read: an existing archive, opened read-only. Use and Read
// change nothing in a file that is missing, damaged or not ours: they say what it is.
enum class ArchiveAccess
{
    Keep,
    Use,
    Read
};

// One record as an export of many reads it: its numbers, and the columns from the first reading
// to code B already as text, "12340,08:15,4500,09:40,7840,7,12" (a store makes them the quickest
// way it can: these are most of every CSV line). Valid only during the visit.
struct ExportRow
{
    qint64 id = 0;
    qint64 blockDate = 0;
    qint64 receivedAtMs = -1; // -1: imported
    qint64 sourceId = 0;      // as sourceNames() names it
    QByteArrayView readings;
    QByteArrayView identifier; // UTF-8, as stored
    QByteArrayView desk;       // UTF-8
};

struct Seal;
struct ChainReport;

class ArchiveStore
{
public:
    virtual ~ArchiveStore() = default;

    // The desk this program runs at (a setting; the PC's name unless set): the desk a desk's own
    // archive says its records are from, and the desk records are sent to the centre as.
    void setDesk(const QString &desk) { m_desk = desk; }
    QString desk() const { return m_desk; }

    // Where the archive is, as the operator names it.
    virtual QString path() const = 0;
    // Opens the archive for `access` (see ArchiveAccess). False, with problem(), when no archive
    // can be had.
    virtual bool open(ArchiveAccess access = ArchiveAccess::Keep) = 0;
    virtual bool isOpen() const = 0;
    // Why the last step failed, for people.
    virtual QString problem() const = 0;

    // Stores the entries in one transaction, on disk when this returns; an entry already there
    // is not stored again. How many were already there, or nothing (with problem()) on failure,
    // when none of them is stored.
    virtual std::optional<int> add(const std::vector<ArchiveEntry> &entries) = 0;
    // The entries the filter takes in `order` (`limit` of them, or all). A page follows another
    // by the filter's `before` key, never by an offset. False, with problem(), on failure.
    virtual bool forEach(const ArchiveFilter &filter,
                         const std::function<void(const ArchiveEntry &)> &visit, qint64 limit = -1,
                         ArchiveOrder order = ArchiveOrder::OldestFirst) = 0;
    // The same records oldest first, as exports of many read them.
    virtual bool forEachExportRow(const ArchiveFilter &filter,
                                  const std::function<void(const ExportRow &)> &visit) = 0;
    // The names of the sources (ports and imported files) by their id; nothing on failure.
    virtual std::optional<QHash<qint64, QString>> sourceNames() = 0;
    // The highest id given so far (0 in an empty archive); nothing on failure.
    virtual std::optional<qint64> lastId() = 0;
    // The record with this id, or nothing.
    virtual std::optional<ArchiveEntry> entry(qint64 id) = 0;
    // How many times the record's ticket was printed (0: the next one is the original, more: a
    // copy); nothing on failure.
    virtual std::optional<int> timesPrinted(qint64 id) = 0;
    // Notes that the record's ticket was printed once more; how many times it had been printed
    // before, or nothing on failure.
    virtual std::optional<int> notePrinted(qint64 id) = 0;
    // One row per group, in the group's order, and last the grand total (group empty).
    virtual std::optional<std::vector<ArchiveTotals>> totals(TotalsBy by,
                                                             const ArchiveFilter &filter) = 0;
    virtual std::optional<qint64> count(const ArchiveFilter &filter) = 0;

    // Adds an event as the chain's next link, stamped now unless it carries a time. Its id, or
    // nothing (with problem()) on failure.
    virtual std::optional<qint64> addEvent(const ArchiveEvent &event) = 0;
    // The events from and to these times (UTC ms, inclusive; unset: all), oldest first.
    virtual bool forEachEvent(std::optional<qint64> fromMs, std::optional<qint64> toMs,
                              const std::function<void(const ArchiveEvent &)> &visit) = 0;
    // The chain's last link: what a seal printed now says. A null seal in an empty archive;
    // nothing on failure.
    virtual std::optional<Seal> head() = 0;
    // Walks the whole chain, checking it against `seals` (see ChainWalk); `progress` is told the
    // links done of all and may stop the walk by returning false. False, with problem(), when
    // the archive could not be read or the walk was stopped.
    virtual bool verify(const std::vector<Seal> &seals, ChainReport &report,
                        const std::function<bool(qint64 done, qint64 all)> &progress = {}) = 0;
    // Whether the record's link still fits the link before it (a quick check of one record: it
    // shows an edit of the record, not a chain rewritten after it). Nothing on failure.
    virtual std::optional<bool> linkHolds(const ArchiveEntry &entry) = 0;
    // The records voided so far, by id, with the reason.
    virtual std::optional<QHash<qint64, QString>> voided() = 0;

protected:
    QString m_desk = QSysInfo::machineHostName();
};

} // namespace ostra
