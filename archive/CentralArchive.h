#pragma once
// The central archive: every desk's records in one PostgreSQL database through Qt SQL (QPSQL),
// for an office that wants the weighings of all its scales in one place. Each desk keeps its own
// archive first; its records are pushed here, in the order they were archived, and a weighing
// two desks both send (or one desk sends twice) is kept once: the record's identity is a UNIQUE
// key, and an insert that meets it does nothing.
//
// It is named as PostgreSQL's own clients name a database: a URI
// ("postgresql://desk@office:5432/ostra12?sslmode=verify-full") or key=value pairs
// ("host=office dbname=ostra12 user=desk"). Passwords are never given here: libpq reads its
// password file (~/.pgpass, %APPDATA%\postgresql\pgpass.conf, PGPASSFILE) and service file.

#include "ArchiveStore.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSqlQuery;

namespace ostra {

struct DeskProgress
{
    qint64 lastRecordId = 0;
    qint64 lastEventId = 0;
};

// Whether `name` names a central archive (a PostgreSQL URI or key=value pairs) rather than a
// file.
bool namesCentralArchive(const QString &name);
// The connection with the file of the certificate authority the server's certificate is checked
// against (libpq's sslrootcert), as the settings keep them apart; `connection` alone when there
// is none.
QString centralConnection(const QString &connection, const QString &caFile);
// The store `name` names: the central archive or a file. Not opened.
std::unique_ptr<ArchiveStore> makeArchiveStore(const QString &name);

class CentralArchive : public ArchiveStore
{
public:
    explicit CentralArchive(QString connection);
    ~CentralArchive() override;
    CentralArchive(const CentralArchive &) = delete;
    CentralArchive &operator=(const CentralArchive &) = delete;

    // The layout the central archive's tables have, and the SQL that makes them with the two
    // roles' grants: desks (ostra12_desk) add and read, the office (ostra12_office) reads,
    // nobody updates or deletes a record.
    static constexpr int kSchemaVersion = 3;
    static QString schemaScript();
    // Runs schemaScript() in one transaction. False, with problem(), when it could not, or when
    // the database holds a newer layout (then nothing is changed).
    bool init();
    // What init found that the administrator should know (empty: nothing).
    QString advice() const { return m_advice; }

    QString path() const override { return m_connection; }
    // Connects (a few seconds at most: an unreachable server does not hang) and checks the
    // layout; Keep, Use and Read all need the layout there (`init` makes it).
    bool open(ArchiveAccess access = ArchiveAccess::Read) override;
    bool isOpen() const override { return m_open; }
    QString problem() const override { return m_problem; }

    // Adds entries as received at desk `desk()`; what is there already is not added again.
    std::optional<int> add(const std::vector<ArchiveEntry> &entries) override;
    // How far this desk's chain has come here: the desk's ids of its last record and last
    // event here (0: none), so that a push goes on from there.
    std::optional<DeskProgress> deskProgress();
    // Adds a desk's next links, in one transaction: its records (with the ids, sequence numbers
    // and digests they have at the desk) and its events. How many of the weighings were here
    // already, or nothing (with problem()), when nothing was added.
    std::optional<int> addFromDesk(const std::vector<ArchiveEntry> &entries,
                                   const std::vector<ArchiveEvent> &events);

    bool forEach(const ArchiveFilter &filter,
                 const std::function<void(const ArchiveEntry &)> &visit, qint64 limit = -1,
                 ArchiveOrder order = ArchiveOrder::OldestFirst) override;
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
    // A null seal: every desk has a chain of its own.
    std::optional<Seal> head() override;
    // The desks that have sent records or events.
    std::optional<QStringList> desks();
    // Walks the chain of `desk` as it came here (see ArchiveStore::verify).
    bool verifyDesk(const QString &desk, const std::vector<Seal> &seals, ChainReport &report,
                    const std::function<bool(qint64 done, qint64 all)> &progress = {});
    // Every desk's chain, as one report; seals only when there is one desk.
    bool verify(const std::vector<Seal> &seals, ChainReport &report,
                const std::function<bool(qint64 done, qint64 all)> &progress = {}) override;
    std::optional<QHash<qint64, QString>> voided() override;
    std::optional<bool> linkHolds(const ArchiveEntry &entry) override;

private:
    bool fail(const QString &why);
    std::optional<int> addOnce(const std::vector<ArchiveEntry> &entries,
                               const std::vector<ArchiveEvent> &events, QString &nativeCode);

    QString m_connection;
    QString m_name; // of the Qt SQL connection
    // The batch statement, prepared once a connection: the server parses it once.
    std::unique_ptr<QSqlQuery> m_addBatch;
    QString m_problem;
    QString m_advice;
    bool m_open = false;
};

} // namespace ostra
