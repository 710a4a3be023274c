#pragma once
// The archive: every record ever received or imported, kept once, in an SQLite file through Qt
// SQL. It sits beside the report and changes nothing in it.
//
// A record's identity is its report line without the line number: the same weighing, whether it
// came from the line, a capture or a saved report, is stored once. It is found by an index over
// a 64-bit hash of the line's columns but the difference (as archives were always indexed), and
// an insert compares every column, the difference included, on the rows with that hash. Each
// transfer is one transaction, on disk when it commits (WAL, synchronous=FULL); a busy timeout
// lets two windows on two ports share the file. The file is
// $XDG_DATA_HOME/Velmo/Ostra12/archive.sqlite (~/.local/share/...), or
// %LOCALAPPDATA%\Velmo\Ostra12\archive.sqlite on Windows.

#include "BlockDecoder.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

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

    // "1391/05/12", as the report writes it.
    QString blockDateText() const;
    // "2012-08-02" when the block date is a valid Persian date, else empty.
    QString gregorianDate() const;
    // The report's line for it, numbered `lineNumber`, in Windows-1256 bytes.
    QByteArray reportLine(qint64 lineNumber) const;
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
};

// The sums over a group of records.
struct ArchiveTotals
{
    QString group; // the day, identifier or code; empty for the grand total
    qint64 records = 0;
    qint64 firstReadings = 0;
    qint64 secondReadings = 0;
    qint64 differences = 0;
};

enum class TotalsBy
{
    Day,
    Identifier,
    CodeA,
    CodeB
};

// The order records are read in: by block date, then by arrival; or the newest day first, and
// within a day the last to arrive first.
// One row of RecordArchive::forEachRow: its values, by column.
class ArchiveRow
{
public:
    virtual ~ArchiveRow() = default;
    virtual QVariant value(int column) const = 0;
};

enum class ArchiveOrder
{
    OldestFirst,
    NewestFirst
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

class RecordArchive
{
public:
    // The archive at `path` (by default the per-user file above). Nothing is touched until open().
    explicit RecordArchive(QString path = defaultPath());
    ~RecordArchive();
    RecordArchive(const RecordArchive &) = delete;
    RecordArchive &operator=(const RecordArchive &) = delete;

    static QString defaultPath();
    QString path() const { return m_path; }

    // Opens the archive for `access` and brings its layout up to date (not for Read). With Keep,
    // a missing file and its folder are made, and a file that is not a sound archive, at the
    // default place or marked as ours, is kept aside first as
    // archive-<date>-<time>.damaged.sqlite and a new one started; keptAside() names it. Anything
    // else that is not our archive (another program's database, a report, a folder, a newer
    // layout) is refused unchanged. False, with problem(), when no archive can be had.
    bool open(ArchiveAccess access = ArchiveAccess::Keep);
    bool isOpen() const;
    // How long a write waits for another program's transaction before it gives up.
    void setBusyTimeout(int milliseconds);

    // For an archive that is only added to, set before open(): SQLite keeps its temporary
    // structures (the statement journal of an add) in memory instead of making and removing a
    // file for every add. Not for one that sorts: a sort would then be held whole in memory.
    void keepTemporariesInMemory() { m_temporariesInMemory = true; }
    QString problem() const { return m_problem; }
    QString keptAside() const { return m_keptAside; }

    // Stores the entries in one transaction, on disk when this returns; an entry already there
    // is not stored again. How many were already there, or nothing (with problem()) on failure,
    // when none of them is stored.
    std::optional<int> add(const std::vector<ArchiveEntry> &entries);

    // The entries the filter takes, in block-date order, then in order of arrival (`limit` of
    // them from the `offset`th on, or all). False, with problem(), when the query fails.
    bool forEach(const ArchiveFilter &filter,
                 const std::function<void(const ArchiveEntry &)> &visit, qint64 offset = 0,
                 qint64 limit = -1, ArchiveOrder order = ArchiveOrder::OldestFirst);
    // For exports of many rows, which need a few values of each: what `columns` (SQL over the
    // records table's columns, written in the program, never taken from outside) selects for
    // each record the filter takes, in block-date order, then in order of arrival. False, with
    // problem(), when the query fails.
    bool forEachRow(const ArchiveFilter &filter, const QString &columns,
                    const std::function<void(const ArchiveRow &)> &visit);
    // The names of the sources (ports and imported files) by their id; nothing on failure.
    std::optional<QHash<qint64, QString>> sourceNames();
    // The highest id given so far (0 in an empty archive); nothing on failure.
    std::optional<qint64> lastId();
    // The record with this id, or nothing.
    std::optional<ArchiveEntry> entry(qint64 id);
    // How many times the record's ticket was printed (0: the next one is the original, more: a
    // copy); nothing on failure.
    std::optional<int> timesPrinted(qint64 id);
    // Notes that the record's ticket was printed once more; how many times it had been printed
    // before, or nothing on failure.
    std::optional<int> notePrinted(qint64 id);
    // One row per group, in the group's order, and last the grand total (group empty).
    std::optional<std::vector<ArchiveTotals>> totals(TotalsBy by, const ArchiveFilter &filter);
    std::optional<qint64> count(const ArchiveFilter &filter);

private:
    struct Probe;
    Probe probe() const;
    void forgetOpenFile();
    bool prepareSchema();
    // The statements add() runs, prepared once an archive is open: SQLite's parse of the
    // insert is a good part of archiving one transfer.
    bool prepareAdding();
    void forgetStatements();
    void keepAsideAndStartAfresh(const QString &why);
    QString connectionName() const { return m_connection; }

    QString m_path;
    QString m_connection;
    QString m_problem;
    QString m_keptAside;
    QString m_openKey; // the file, as this process counts its open archives
    bool m_open = false;
    bool m_temporariesInMemory = false;
    ArchiveAccess m_access = ArchiveAccess::Keep;
    int m_busyTimeoutMs = 5000;
    QSqlError m_lastSqlError; // of the last statement of the layout's preparation that failed
    std::unique_ptr<QSqlQuery> m_insertSource;
    std::unique_ptr<QSqlQuery> m_insertRecords;
    // The ids of sources this connection has seen stored: an add then writes no source row.
    QHash<QString, qint64> m_sourceIds;
};

} // namespace ostra
