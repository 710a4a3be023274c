/*
 * Turns records and events into canonical bytes, hashes them into a chain, and walks a stored
 * chain to find where it no longer holds. A row's bytes are hashed together with the digest of the
 * link before it, so the walk must be fed in sequence order. ChainWalk carries the previous digest
 * and the next expected number from row to row, and uses up its sorted seals as it passes them.
 * finish() comes last, because only then is it known which seals lie beyond the end. The resulting
 * report is put into words by chainReportLines().
 */
#include "ArchiveChain.h"

#include "Language.h"
#include "Sha256.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace ostra {
namespace {

// A link's bytes are one line of text that SQLite can make itself when the chain is walked
// (printf), so that a walk reads three values a row: numbers in decimal, texts behind their
// length in bytes ("5:08:15"), the raw bytes in upper-case hex, all between '|'.
void appendText(QByteArray &out, const QByteArray &text)
{
    out += '|';
    // The length counts UTF-8 bytes, not characters. It keeps a '|' or ':' inside a text from
    // passing for a separator: "a|b" becomes "|3:a|b", which no split into two fields can produce.
    out += QByteArray::number(text.size());
    out += ':';
    out += text;
}

void appendNumber(QByteArray &out, qint64 number)
{
    out += '|';
    out += QByteArray::number(number);
}

// A time as the archive stores it: at most nine characters, no trailing spaces.
QByteArray storedTime(const QString &time)
{
    // Cut first, trimmed second, so that spaces left at the end by the cut go too: "08:15    x" is
    // cut to "08:15    " and ends as "08:15".
    QByteArray text = time.toLatin1().left(9);
    while (text.endsWith(' ')) {
        text.chop(1);
    }
    return text;
}

QString thousands(qint64 value)
{
    QString digits = QString::number(value);
    // Works from the right, so an insertion never shifts the positions still to come: 1234567 gets
    // its commas at 4, then at 1, giving "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(','));
    }
    return digits;
}

} // namespace

QByteArray recordLinkBytes(const ArchiveEntry &entry, qint64 seq)
{
    return recordLinkBytes(entry, seq, entry.linkDesk);
}

// The order, form and version word of these fields are part of what was hashed. Changing any of
// them makes links already stored fail their check, so a new field needs a new version word, as
// the desk has.
QByteArray recordLinkBytes(const ArchiveEntry &entry, qint64 seq,
                           const std::optional<QString> &desk)
{
    QByteArray out;
    // Hex takes two characters for each raw byte; the 160 is only a first guess for the rest, and
    // the array grows if it is short.
    out.reserve(160 + 2 * entry.raw.size());
    // Links that name their desk are version 2: the desk follows the port.
    out += desk ? "ostra12 record 2" : "ostra12 record 1";
    appendNumber(out, seq);
    appendNumber(out, entry.blockDate);
    appendNumber(out, entry.firstReading);
    appendText(out, storedTime(entry.firstTime));
    appendNumber(out, entry.secondReading);
    appendText(out, storedTime(entry.secondTime));
    appendNumber(out, entry.difference);
    appendNumber(out, entry.codeA);
    appendNumber(out, entry.codeB);
    appendText(out, entry.identifier.toUtf8());
    out += '|';
    // toHex() writes lower case while SQLite's hex() writes upper case; the digest would differ
    // between the two.
    out += entry.raw.toHex().toUpper();
    out += '|';
    // A negative arrival time leaves the field empty, which keeps it distinct from a time of 0,
    // written as "0".
    if (entry.receivedAtMs >= 0) {
        out += QByteArray::number(entry.receivedAtMs);
    }
    appendText(out, entry.source.toUtf8());
    // An absent desk and an empty one differ: the empty one still adds "|0:" and has the version 2
    // heading.
    if (desk) {
        appendText(out, desk->toUtf8());
    }
    return out;
}

QByteArray eventLinkBytes(const ArchiveEvent &event)
{
    QByteArray out = "ostra12 event 1";
    appendNumber(out, event.seq);
    appendNumber(out, event.atMs);
    appendText(out, event.kind.toUtf8());
    appendText(out, event.detail.toUtf8());
    appendNumber(out, event.recordId);
    return out;
}

// The two parts are hashed with no separator. That is unambiguous as long as `previous` is empty
// or exactly kDigestBytes long, which link() ensures by refusing digests of another size.
QByteArray chainDigest(const QByteArray &previous, const QByteArray &linkBytes)
{
    static const QByteArray beforeTheFirst(kDigestBytes, '\0');
    Sha256 hash;
    hash.addData(previous.isEmpty() ? beforeTheFirst : previous);
    hash.addData(linkBytes);
    return hash.result();
}

QString groupedNumber(qint64 value)
{
    QString digits = QString::number(value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QLatin1Char(' '));
    }
    return digits;
}

QString Seal::text() const
{
    const QString hex = QString::fromLatin1(digest.left(kSealDigestBytes).toHex().toUpper());
    QStringList groups;
    // Eight digest bytes give 16 hex digits, so four groups; a seal holding fewer bytes gives
    // fewer groups.
    for (qsizetype at = 0; at < hex.size(); at += 4) {
        groups << hex.mid(at, 4);
    }
    return groupedNumber(seq) + QStringLiteral(" \u00B7 ") + groups.join(QLatin1Char(' '));
}

QString Seal::argument() const
{
    return QString::number(seq) + QLatin1Char(':') +
           QString::fromLatin1(digest.left(kSealDigestBytes).toHex().toUpper());
}

// Accepts what text() and argument() write, with or without one leading word. The separators are
// stripped after the match, so "41 873 · 3F9A 07C2" gives the number 41873 and the four bytes 3F
// 9A 07 C2.
std::optional<Seal> parseSeal(const QString &typed)
{
    // The number, in groups or not, then ':' or the middle dot, then hex digits in groups.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(?:[^\\d\\s:]+\\s+)?(\\d[\\d \\x{00A0}\\x{202F},\\x{066C}]*?)\\s*[:\\x{00B7}]\\s*"
        "([0-9A-Fa-f][0-9A-Fa-f \\x{00A0}\\x{202F}]*?)\\s*$"));
    // In this pattern \d matches only 0 to 9, so digits have to be converted before matching.
    const QRegularExpressionMatch match = pattern.match(latinDigits(typed));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString number = match.captured(1);
    number.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    QString hex = match.captured(2);
    hex.remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")));
    bool valid = false;
    Seal seal;
    seal.seq = number.toLongLong(&valid);
    // A number too large for 64 bits fails the conversion and is refused here. The digest must be
    // whole bytes, from 4 (8 hex digits) up to a full digest (64); a shorter one would match by
    // chance too easily.
    if (!valid || seal.seq <= 0 || hex.size() < 8 || hex.size() > 2 * kDigestBytes ||
        hex.size() % 2 != 0) {
        return std::nullopt;
    }
    seal.digest = QByteArray::fromHex(hex.toLatin1());
    return seal;
}

ChainWalk::ChainWalk(std::vector<Seal> seals) : m_seals(std::move(seals))
{
    // link() looks only at the front seal, which works only while the lowest number stands first.
    std::sort(m_seals.begin(), m_seals.end(),
              [](const Seal &a, const Seal &b) { return a.seq < b.seq; });
}

void ChainWalk::record(const ArchiveEntry &entry)
{
    // A row without a sequence number has no bytes to check; link() reports it as inserted before
    // it would look at them.
    recordLink(entry.id, entry.seq, entry.digest,
               entry.seq > 0 ? recordLinkBytes(entry, entry.seq) : QByteArray());
}

void ChainWalk::event(const ArchiveEvent &event)
{
    eventLink(event.id, event.seq, event.digest,
              event.seq > 0 ? eventLinkBytes(event) : QByteArray());
}

void ChainWalk::recordLink(qint64 id, qint64 seq, const QByteArray &digest, const QByteArray &bytes)
{
    ++m_report.records;
    link(seq, digest, bytes, id, 0);
}

void ChainWalk::eventLink(qint64 id, qint64 seq, const QByteArray &digest, const QByteArray &bytes)
{
    ++m_report.events;
    link(seq, digest, bytes, 0, id);
}

// One of the two ids is 0 and tells records from events: only a record can enter the suspect list.
void ChainWalk::link(qint64 seq, const QByteArray &digest, const QByteArray &bytes, qint64 recordId,
                     qint64 eventId)
{
    ChainProblem problem;
    problem.seq = seq;
    problem.recordId = recordId;
    problem.eventId = eventId;
    const auto suspect = [&] {
        if (recordId > 0) {
            m_report.suspectRecords.push_back(recordId);
        }
    };
    // Such a row leaves the expected number, the previous digest and the head untouched, so the
    // links after it are checked as if it were not there. After link 6 the walk expects 7, and a
    // second row numbered 6 ends here.
    if (seq <= 0 || seq < m_expected || digest.size() != kDigestBytes) {
        problem.kind = ChainProblem::Kind::Inserted;
        m_report.problems.push_back(problem);
        suspect();
        return;
    }
    if (seq > m_expected) {
        // What came before is gone: this link cannot be checked against it, so it is taken as
        // it stands and the links after it are checked against it.
        ChainProblem gap;
        // With 5 expected and 8 arriving, the gap runs from 5 to 7. Link 8's own bytes go
        // unchecked, since its digest depends on the lost digest of 7.
        gap.kind = ChainProblem::Kind::Deleted;
        gap.seq = m_expected;
        gap.lastSeq = seq - 1;
        m_report.problems.push_back(gap);
        m_previous = digest;
    } else {
        // If link 6 has new contents but its old digest, 6 is reported. If its digest was
        // recomputed to fit, 6 passes and 7 is reported instead, because 7 was hashed over the old
        // digest of 6.
        const QByteArray computed = chainDigest(m_previous, bytes);
        if (computed != digest) {
            problem.kind = ChainProblem::Kind::Edited;
            m_report.problems.push_back(problem);
            suspect();
        }
        // The stored digest carries on, so that one edit shows as one link.
        m_previous = digest;
    }
    m_expected = seq + 1;
    m_report.head.seq = seq;
    m_report.head.digest = digest;
    // A loop, because one step may pass several seals: two for the same number, or some inside a
    // gap. When links jump from 4 to 8, seals for 6 and 8 are both dealt with here.
    while (!m_seals.empty() && m_seals.front().seq <= seq) {
        // Copied, since erasing the front would leave a reference to it pointing at the wrong seal
        // or at none.
        const Seal seal = m_seals.front();
        m_seals.erase(m_seals.begin());
        if (seal.seq == seq) {
            // Only as many bytes as the seal holds are compared, and against the stored digest. A
            // link edited without touching its digest therefore still fits its seal and shows up
            // as Edited above.
            if (!digest.startsWith(seal.digest)) {
                ChainProblem rewritten;
                rewritten.kind = ChainProblem::Kind::Rewritten;
                rewritten.seq = seq;
                rewritten.recordId = recordId;
                rewritten.eventId = eventId;
                m_report.problems.push_back(rewritten);
            }
        } else {
            // The seal's link is missing (a gap reported above); nothing to compare it with.
            ChainProblem rewritten;
            rewritten.kind = ChainProblem::Kind::Rewritten;
            rewritten.seq = seal.seq;
            m_report.problems.push_back(rewritten);
        }
    }
}

// The seals still left name numbers past the head. On an empty chain the head is 0, so a seal for
// 41 is reported with lastSeq 0.
ChainReport ChainWalk::finish()
{
    for (const Seal &seal : m_seals) {
        ChainProblem truncated;
        truncated.kind = ChainProblem::Kind::Truncated;
        truncated.seq = seal.seq;
        truncated.lastSeq = m_report.head.seq;
        m_report.problems.push_back(truncated);
    }
    // A second call then adds no truncation problems again.
    m_seals.clear();
    // The walk collected these in chain order, which need not be the order of their ids.
    std::sort(m_report.suspectRecords.begin(), m_report.suspectRecords.end());
    return m_report;
}

QStringList chainReportLines(const ChainReport &report)
{
    QStringList lines;
    // Limits the lines, not the count: 142 problems give 100 lines, one saying 42 more, and the
    // outcome with the full 142.
    constexpr size_t kShown = 100;
    for (size_t i = 0; i < report.problems.size() && i < kShown; ++i) {
        const ChainProblem &p = report.problems[i];
        // Stays empty for a problem that concerns no row, such as a gap; the wordings for those
        // kinds do not use it.
        const QString what =
            p.recordId > 0 ? QCoreApplication::translate("ChainReport", "record %1").arg(p.recordId)
            : p.eventId > 0 ? QCoreApplication::translate("ChainReport", "event %1").arg(p.eventId)
                            : QString();
        switch (p.kind) {
        case ChainProblem::Kind::Edited:
            lines << QCoreApplication::translate(
                         "ChainReport",
                         "link %1 (%2): its contents no longer match its digest: it was edited")
                         .arg(groupedNumber(p.seq), what);
            break;
        case ChainProblem::Kind::Deleted:
            // A gap of a single link has lastSeq equal to seq and gets the singular wording.
            lines << (p.lastSeq > p.seq
                          ? QCoreApplication::translate(
                                "ChainReport", "links %1 to %2 are missing: they were deleted")
                                .arg(groupedNumber(p.seq), groupedNumber(p.lastSeq))
                          : QCoreApplication::translate("ChainReport",
                                                        "link %1 is missing: it was deleted")
                                .arg(groupedNumber(p.seq)));
            break;
        case ChainProblem::Kind::Inserted:
            lines << (p.seq > 0 ? QCoreApplication::translate(
                                      "ChainReport",
                                      "%1 has the number of a link already passed (%2): it was "
                                      "put in afterwards")
                                      .arg(what, groupedNumber(p.seq))
                                : QCoreApplication::translate(
                                      "ChainReport", "%1 has no link: it was put in afterwards")
                                      .arg(what));
            break;
        case ChainProblem::Kind::Truncated:
            lines << QCoreApplication::translate(
                         "ChainReport",
                         "the chain ends at link %1 but a seal names link %2: links after %1 were "
                         "removed")
                         .arg(groupedNumber(p.lastSeq), groupedNumber(p.seq));
            break;
        case ChainProblem::Kind::Rewritten:
            lines << QCoreApplication::translate(
                         "ChainReport",
                         "link %1 does not match its seal: the chain was rewritten after the seal "
                         "was printed")
                         .arg(groupedNumber(p.seq));
            break;
        // ChainWalk itself raises neither this kind nor NoChain.
        case ChainProblem::Kind::NotAsLinked:
            lines << QCoreApplication::translate(
                         "ChainReport",
                         "%1: its desk, port or bytes as received are not those of the link that "
                         "brought it: they were changed")
                         .arg(what);
            break;
        case ChainProblem::Kind::NoChain:
            lines << QCoreApplication::translate(
                "ChainReport",
                "the archive has no chain yet: open it once with the window or an import");
            break;
        }
    }
    if (report.problems.size() > kShown) {
        lines << QCoreApplication::translate("ChainReport", "and %n more problem(s)", nullptr,
                                             int(report.problems.size() - kShown));
    }
    const qint64 links = report.records + report.events;
    if (report.ok()) {
        // Without problems, a null head means that no row was walked: a row either moves the head
        // or is reported.
        lines << (report.head.isNull()
                      ? QCoreApplication::translate("ChainReport", "ok: the archive is empty")
                      : QCoreApplication::translate("ChainReport",
                                                    "ok: %1 records and events, seal %2")
                            .arg(thousands(links), report.head.text()));
    } else {
        lines << QCoreApplication::translate("ChainReport",
                                             "not ok: %n problem(s) in %1 records and events",
                                             nullptr, int(report.problems.size()))
                     .arg(thousands(links));
    }
    return lines;
}

} // namespace ostra
