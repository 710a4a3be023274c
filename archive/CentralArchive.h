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
#include "CentralSchema.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace ostra {

struct DeskProgress
{
    qint64 lastRecordId = 0;
    qint64 lastEventId = 0;
};

// The last link of a desk's chain the centre holds: "your chain's last link I hold: N, digest D"
// (0 and empty: none).
struct CentralHead
{
    qint64 seq = 0;
    QByteArray digest;
};

// Whether `name` names a central archive (a PostgreSQL URI or key=value pairs) rather than a
// file.
bool namesCentralArchive(const QString &name);
// The connection with the file of the certificate authority the server's certificate is checked
// against (libpq's sslrootcert), as the settings keep them apart; `connection` alone when there
// is none.
QString centralConnection(const QString &connection, const QString &caFile);
// Empty when the connection can be used, else why not (a password in it, a key libpq does not
// know, …): what the dialog's Test and OK both check.
QString checkCentralConnection(const QString &connection);
// The connection as it may be shown or noted: without any password or other secret.
QString shownConnection(const QString &connection);
// Whether the link checks the server's certificate and name (sslmode=verify-full, the default
// over a network), or stays on this machine's socket.
bool centralLinkVerified(const QString &connection);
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
    // roles' grants: desks (ostra12_desk) read and add through the centre's functions, which
    // check what they keep; the office (ostra12_office) reads; nobody updates or deletes a
    // record (CentralSchema.h).
    static constexpr int kSchemaVersion = central::kSchemaVersion;
    static QString schemaScript();
    // Runs schemaScript() in one transaction. False, with problem(), when it could not, or when
    // the database holds a newer layout (then nothing is changed).
    bool init();
    // What init found that the administrator should know (empty: nothing).
    QString advice() const { return m_advice; }
    // What init changed, a sentence each.
    QStringList changes() const { return m_changes; }

    // The socket of the open connection (-1: none), for a watchdog on another thread: cutting
    // it ends a call that waits on a stalled link at once.
    qintptr socketDescriptor() const { return m_socket; }
    // Cuts a socket socketDescriptor() gave; safe from any thread.
    static void cutSocket(qintptr socket);

    // The connection as it may be shown (shownConnection()).
    QString path() const override;
    // Connects (a few seconds at most: an unreachable server does not hang) and checks the
    // layout; Keep, Use and Read all need the layout there (`init` makes it).
    bool open(ArchiveAccess access = ArchiveAccess::Read) override;
    bool isOpen() const override { return m_open; }
    QString problem() const override { return m_problem; }
    // The SQLSTATE of the last failure (the centre's own codes are in CentralSchema.h).
    QString problemCode() const { return m_problemCode; }
    // The identity of the desk's archive that pushes (RecordArchive::identity()).
    void setArchiveIdentity(const QString &identity) { m_archiveIdentity = identity; }

    // Refused: records come here in a desk's chain (addFromDesk).
    std::optional<int> add(const std::vector<ArchiveEntry> &entries) override;
    // The last link of this desk's chain here. The first call of a new archive identity under a
    // free name binds both to the login (see CentralSchema.h); nothing, with problem() and
    // problemCode(), when the centre refuses this archive as this desk.
    std::optional<CentralHead> deskHead();
    // Adds a desk's next links, in one transaction: its records (with the ids, sequence numbers
    // and digests they have at the desk) and its events, which must continue the desk's chain
    // here. How many of the weighings were here already, or nothing (with problem()), when
    // nothing was added.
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
    // What an administrator does (the layout's owner): keeps desk `name` for `login`, or moves
    // it there; retires it. What the centre says, or nothing with problem().
    std::optional<QString> bindDesk(const QString &name, const QString &login);
    std::optional<QString> retireDesk(const QString &name);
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

    // Records whose desk, port or bytes as shown here are not those of the link that brought
    // them, or that no link names: `desk` alone, or every desk when it is empty.
    bool checkRecordsAgainstLinks(const QString &desk, ChainReport &report);

private:
    bool fail(const QString &why);
    bool failOn(const QSqlError &error);
    // Why opening failed, libpq having said `said` after `tookMs`.
    QString openProblem(const QString &said, const QString &options, qint64 tookMs) const;
    std::optional<int> addOnce(const std::vector<ArchiveEntry> &entries,
                               const std::vector<ArchiveEvent> &events, QString &nativeCode);

    QString m_connection;
    QString m_name; // of the Qt SQL connection
    // The batch statement, prepared once a connection: the server parses it once.
    std::unique_ptr<QSqlQuery> m_addBatch;
    QString m_problem;
    QString m_problemCode;
    QString m_advice;
    QStringList m_changes;
    QSet<QString> m_knownSources; // ports this connection has made sure the centre knows
    QString m_archiveIdentity;
    bool m_open = false;
    qintptr m_socket = -1;
};

} // namespace ostra
