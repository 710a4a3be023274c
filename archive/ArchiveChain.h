#pragma once
// The archive's chain: every record and every event added gets the next sequence number and a
// digest, SHA-256 over the digest before it and the link's own bytes (what the record or event
// says, its arrival and its sequence number). A link changed, removed or put in afterwards no
// longer fits the links around it; a seal (a sequence number and the start of its digest) on
// paper shows whether the chain was rewritten whole after it was printed.

#include "ArchiveStore.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace ostra {

constexpr int kDigestBytes = 32;    // SHA-256
constexpr int kSealDigestBytes = 8; // what a seal shows of a digest: 16 hex digits

// The bytes a record's link is made of, at sequence number `seq`, naming the desk that archived
// it (entry.linkDesk, or `desk`).
QByteArray recordLinkBytes(const ArchiveEntry &entry, qint64 seq);
QByteArray recordLinkBytes(const ArchiveEntry &entry, qint64 seq,
                           const std::optional<QString> &desk);
// The bytes an event's link is made of, at its sequence number.
QByteArray eventLinkBytes(const ArchiveEvent &event);
// The digest of a link following the link whose digest is `previous` (empty before the first).
QByteArray chainDigest(const QByteArray &previous, const QByteArray &linkBytes);

// A point of the chain as people keep it: "Seal 41 873 · 3F9A 07C2 11B8 E4D0".
struct Seal
{
    qint64 seq = 0;
    QByteArray digest; // the whole digest, or its first bytes as a seal on paper gives them

    // "Seal 41 873 · 3F9A 07C2 11B8 E4D0" (the caller translates "Seal").
    QString text() const;
    // "41873:3F9A07C211B8E4D0", as verify --seal takes it.
    QString argument() const;
    bool isNull() const { return seq <= 0; }
};
// "41873:3F9A07C211B8E4D0", or a seal as printed ("Seal 41 873 · 3F9A 07C2 11B8 E4D0", "41 873 ·
// 3F9A…"), in Latin, Persian or Arabic-Indic digits; nothing when it is neither.
std::optional<Seal> parseSeal(const QString &text);
// "41 873": a sequence number in groups of three, as seals write it.
QString groupedNumber(qint64 value);

// What a walk along the chain found.
struct ChainProblem
{
    enum class Kind
    {
        Edited,     // a link's bytes no longer match its digest
        Deleted,    // sequence numbers are missing
        Inserted,   // a row without a link, or with a number already passed
        Truncated,  // the chain ends before a seal given
        Rewritten,  // a seal given does not match the chain
        NoChain,    // the archive predates the chain
        NotAsLinked // what is shown of a record is not what its link says
    };
    Kind kind = Kind::Edited;
    qint64 seq = 0;      // where it was found
    qint64 lastSeq = 0;  // Deleted: the last missing number
    qint64 recordId = 0; // the record concerned, if one is
    qint64 eventId = 0;  // the event concerned, if one is
};

struct ChainReport
{
    qint64 records = 0;
    qint64 events = 0;
    Seal head; // the last link (its whole digest)
    std::vector<ChainProblem> problems;
    // The records found edited or inserted, which must not be used as they stand.
    std::vector<qint64> suspectRecords;
    bool ok() const { return problems.empty(); }
};

// The walk itself, fed the links in the order they were stored (records and events merged by
// sequence number, as a store reads them).
class ChainWalk
{
public:
    explicit ChainWalk(std::vector<Seal> seals);
    void record(const ArchiveEntry &entry);
    void event(const ArchiveEvent &event);
    // The same, with the link's bytes as a store made them (recordLinkBytes()'s bytes).
    void recordLink(qint64 id, qint64 seq, const QByteArray &digest, const QByteArray &bytes);
    void eventLink(qint64 id, qint64 seq, const QByteArray &digest, const QByteArray &bytes);
    // Ends the walk: checks the seals beyond the last link.
    ChainReport finish();

private:
    void link(qint64 seq, const QByteArray &digest, const QByteArray &bytes, qint64 recordId,
              qint64 eventId);
    std::vector<Seal> m_seals;
    ChainReport m_report;
    QByteArray m_previous;
    qint64 m_expected = 1;
};

// The report in words, one line per problem and a last line of the outcome ("ok: …").
QStringList chainReportLines(const ChainReport &report);

} // namespace ostra
