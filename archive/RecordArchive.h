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

#include "ArchiveStore.h"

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

// A new archive identity: 128 random bits as 32 lower-case hex digits.
QString newArchiveIdentity();

// Where the desk's chain stands at one of its links, as the centre's progress is compared with
// it: the link's digest (empty: the desk has no link of that number) and the last record and
// event at or before it.
struct ChainPoint
{
    QByteArray digest;
    qint64 lastRecordId = 0;
    qint64 lastEventId = 0;
    qint64 headSeq = 0; // the desk's last link
};

class RecordArchive : public ArchiveStore
{
public:
    // The archive at `path` (by default the per-user file above). Nothing is touched until open().
    explicit RecordArchive(QString path = defaultPath());
    ~RecordArchive() override;
    RecordArchive(const RecordArchive &) = delete;
    RecordArchive &operator=(const RecordArchive &) = delete;

    static QString defaultPath();
    QString path() const override { return m_path; }

    // Brings the layout up to date (not for Read). With Keep, a missing file and its folder are
    // made, and a file that is not a sound archive, at the default place or marked as ours, is
    // kept aside first as archive-<date>-<time>.damaged.sqlite and a new one started;
    // keptAside() names it. Anything else that is not our archive (another program's database,
    // a report, a folder, a newer layout) is refused unchanged.
    bool open(ArchiveAccess access = ArchiveAccess::Keep) override;
    bool isOpen() const override;
    // How long a write waits for another program's transaction before it gives up.
    void setBusyTimeout(int milliseconds);

    // For an archive that is only added to, set before open(): SQLite keeps its temporary
    // structures (the statement journal of an add) in memory instead of making and removing a
    // file for every add. Not for one that sorts: a sort would then be held whole in memory.
    void keepTemporariesInMemory() { m_temporariesInMemory = true; }
    QString problem() const override { return m_problem; }
    // The last event could not be noted, or the archive not opened to note it, because the
    // archive may only be read (read-only media, a file or folder this user may not write).
    bool eventRefusedAsReadOnly() const;
    QString keptAside() const { return m_keptAside; }

    std::optional<int> add(const std::vector<ArchiveEntry> &entries) override;
    bool forEach(const ArchiveFilter &filter,
                 const std::function<void(const ArchiveEntry &)> &visit, qint64 limit = -1,
                 ArchiveOrder order = ArchiveOrder::OldestFirst) override;
    // SQLite writes the readings' text itself (printf), a good part quicker than reading each
    // value through Qt.
    bool forEachExportRow(const ArchiveFilter &filter,
                          const std::function<void(const ExportRow &)> &visit) override;
    std::optional<QHash<qint64, QString>> sourceNames() override;
    std::optional<qint64> lastId() override;
    std::optional<ArchiveEntry> entry(qint64 id) override;
    std::optional<int> timesPrinted(qint64 id) override;
    std::optional<int> notePrinted(qint64 id) override;
    std::optional<std::vector<ArchiveTotals>> totals(TotalsBy by,
                                                     const ArchiveFilter &filter) override;
    std::optional<qint64> count(const ArchiveFilter &filter) override;
    std::optional<qint64> addEvent(const ArchiveEvent &event) override;
    bool forEachEvent(std::optional<qint64> fromMs, std::optional<qint64> toMs,
                      const std::function<void(const ArchiveEvent &)> &visit) override;
    // The events after the one with id `afterId` whose links come before `beforeSeq`, in the
    // chain's order: what follows a batch of records when the desk's chain is sent on.
    bool forEachEventAfter(qint64 afterId, qint64 beforeSeq,
                           const std::function<void(const ArchiveEvent &)> &visit);
    std::optional<Seal> head() override;
    // The archive's identity (made with it; see the layout's step 5). Nothing, with problem(),
    // when it cannot be read, or the archive predates identities and was opened to read only.
    std::optional<QString> identity();
    // Gives the archive a new identity, noted in its chain with `why`: what a copy of an archive
    // that already feeds the centre does to feed it as a desk of its own.
    std::optional<QString> takeNewIdentity(const QString &why);
    // The chain at link `seq` (see ChainPoint).
    std::optional<ChainPoint> chainPoint(qint64 seq);
    bool verify(const std::vector<Seal> &seals, ChainReport &report,
                const std::function<bool(qint64 done, qint64 all)> &progress = {}) override;
    std::optional<QHash<qint64, QString>> voided() override;
    std::optional<bool> linkHolds(const ArchiveEntry &entry) override;

private:
    // The events `where` takes (its values bound in order), in the order they were added.
    bool visitEvents(const QString &where, const QVariantList &values,
                     const std::function<void(const ArchiveEvent &)> &visit);
    // The last link, read inside a write transaction: (0, empty) before the first.
    bool readHead(qint64 &seq, QByteArray &digest);
    // Gives every record without a link its link, in the order they came (a layout step).
    bool linkUnlinkedRecords();
    // Stores the event as the next link, inside a write transaction.
    std::optional<qint64> insertEvent(ArchiveEvent event);
    // The first event of a new archive started after a damaged one was kept aside.
    void noteKeptAside();
    struct Probe;
    Probe probe() const;
    void forgetOpenFile();
    bool prepareSchema();
    // Leads the identity and identifier indexes by the block date (a layout step of its own,
    // inside prepareSchema(); `run` runs a statement on `query`).
    bool keyIndexesByDate(const std::function<bool(const QString &)> &run, QSqlQuery &query);
    // Runs `work` in a transaction of its own: committed when it says true, rolled back when it
    // says false or the commit fails (the problem kept).
    bool inOneTransaction(const std::function<bool()> &work);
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
    QString m_keptAsideWhy;
    int m_layout = 0; // the layout found, as it is now
    ArchiveAccess m_access = ArchiveAccess::Keep;
    int m_busyTimeoutMs = 5000;
    QSqlError m_lastSqlError; // of the last statement of the layout's preparation or of an
                              // event that failed
    std::unique_ptr<QSqlQuery> m_insertSource;
    std::unique_ptr<QSqlQuery> m_insertDesk;
    std::unique_ptr<QSqlQuery> m_insertRecords;
    std::unique_ptr<QSqlQuery> m_findStored; // which rows of a batch the archive has

    // The ids of sources this connection has seen stored: an add then writes no source row.
    QHash<QString, qint64> m_sourceIds;
    std::optional<std::pair<QString, qint64>> m_deskId; // the desk's name and its row
};

} // namespace ostra
