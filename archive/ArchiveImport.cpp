/*
 * Reads a file once from start to end and archives the records found in it. The first 64 KiB
 * decide its form: a capture goes byte by byte through ReceivePath, a report line by line through
 * entryOfReportLine. Both feed the same Batches, whose totals are final only after the last flush,
 * so the record counts and the import event come after it. A stop asked for by the progress still
 * passes through that flush and the event, while a read or store failure returns early.
 */
#include "ArchiveImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace ostra {
namespace {

// The texts, translated with the program's.
struct ArchiveImport
{
    // Gives the free function importFile a tr() with the context ArchiveImport; under another name
    // its texts would no longer match their translations.
    Q_DECLARE_TR_FUNCTIONS(ArchiveImport)
};

// Any line of the report's form makes a report.
bool looksLikeReport(const QByteArray &start)
{
    // The last piece may be a line cut off where the peeked bytes end; one whole record line
    // before it is enough. The source passed is empty because the parsed entry is thrown away.
    for (QByteArray line : start.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (entryOfReportLine(line, QString())) {
            return true;
        }
    }
    return false;
}

// Stores entries in batches of one transaction each. A batch is sized so that it holds the
// archive's write lock about a fifth of a second.
class Batches
{
public:
    explicit Batches(ArchiveStore &archive) : m_archive(archive) { m_batch.reserve(kMostInABatch); }
    bool add(ArchiveEntry entry)
    {
        m_batch.push_back(std::move(entry));
        // False means that the store failed, not that the batch is full; the entries then stay in
        // m_batch, uncounted.
        return m_batch.size() < m_batchSize || flush();
    }
    bool flush()
    {
        if (m_batch.empty()) {
            return true;
        }
        QElapsedTimer took;
        took.start();
        const std::optional<int> there = m_archive.add(m_batch);
        if (!there) {
            return false;
        }
        const qint64 ms = took.elapsed();
        // The time of this batch sets the size of the next: 2000 entries stored in 60 ms make it
        // 4000, in 260 ms 1000. From 100 to 200 ms it stays, so that the size does not swing back
        // and forth.
        if (ms < kAimMs / 2 && m_batchSize < kMostInABatch) {
            m_batchSize *= 2;
        } else if (ms > kAimMs && m_batchSize > kFewestInABatch) {
            m_batchSize /= 2;
        }
        m_total += qint64(m_batch.size());
        m_alreadyThere += *there;
        m_batch.clear();
        return true;
    }
    qint64 total() const { return m_total; }
    qint64 alreadyThere() const { return m_alreadyThere; }

private:
    static constexpr size_t kMostInABatch = 50000;
    static constexpr size_t kFewestInABatch = 250;
    static constexpr qint64 kAimMs = 200;
    ArchiveStore &m_archive;
    std::vector<ArchiveEntry> m_batch;
    size_t m_batchSize = 2000;
    qint64 m_total = 0;
    qint64 m_alreadyThere = 0;
};

// Serves as the size of a capture's reads, the bytes between two progress calls and the longest
// piece of a report line kept.
constexpr qsizetype kChunk = 1 << 20;
constexpr int kNotRecordsShown = 20;
constexpr qsizetype kLongestShown = 200;

} // namespace

ImportOutcome importFile(ArchiveStore &archive, const QString &path, const ImportProgress &progress)
{
    ImportOutcome outcome;
    const auto cannotRead = [&](const QString &why) {
        outcome.failure = ImportOutcome::Failure::CannotRead;
        outcome.problem = why;
        return outcome;
    };
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        return cannotRead(ArchiveImport::tr("there is no such file"));
    }
    if (info.isDir()) {
        return cannotRead(ArchiveImport::tr("it is a folder"));
    }
    // What remains here is neither missing nor a folder, such as a FIFO, which has no size to
    // measure progress against.
    if (!info.isFile()) {
        return cannotRead(ArchiveImport::tr("it is not a regular file"));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return cannotRead(file.errorString());
    }
    const QString source = info.fileName();
    const qint64 size = file.size();
    Batches batches(archive);
    bool stored = true;
    bool stopped = false;
    // Said after every mebibyte read; stops the reading when told to.
    const auto goOn = [&] {
        if (progress && !progress(file.pos(), size, batches.total())) {
            stopped = true;
        }
        return !stopped;
    };
    // Peeking leaves the position at the start, so the chosen loop reads these bytes again.
    outcome.report = looksLikeReport(file.peek(1 << 16));
    ReceivePath line;
    quint64 recent = 0;            // the last five bytes, for "START"
    bool inTransfer = false;       // "START" came and its "END" has not yet
    qint64 bytesOfCutTransfer = 0; // since the last "START"
    if (!outcome.report) {
        std::vector<Record> records;
        while (stored && !file.atEnd() && goOn()) {
            const QByteArray chunk = file.read(kChunk);
            // An empty read before the end would otherwise loop forever; file.error() below tells
            // whether it was a failure.
            if (chunk.isEmpty()) {
                break;
            }
            for (const char &byte : chunk) {
                // The mask keeps 40 bits, five bytes, so "START" is found even when it straddles
                // two chunks.
                recent = (recent << 8 | quint8(byte)) & 0xFFFFFFFFFFull;
                ++bytesOfCutTransfer;
                if (recent == 0x5354415254ull) { // "START"
                    inTransfer = true;
                    bytesOfCutTransfer = 0;
                }
                // An ended block closes the transfer whether or not it yields records.
                if (line.receive(std::string_view(&byte, 1))) {
                    line.decodeEndedBlock(records);
                    inTransfer = false;
                }
            }
            for (const Record &record : records) {
                // When it crossed the line is not known.
                if (!(stored = batches.add(entryOf(record, -1, source)))) {
                    break;
                }
            }
            records.clear();
        }
    } else {
        qint64 number = 0;
        qint64 sinceTold = 0;
        // The comma expression resets the count and asks the progress only once a mebibyte of
        // lines has gone by; below that, goOn() is not called.
        while (stored && !file.atEnd() && (sinceTold < kChunk || (sinceTold = 0, goOn()))) {
            QByteArray text = file.readLine(kChunk);
            sinceTold += text.size();
            ++number;
            // No line feed means either an overlong line or the file's last line; for the latter
            // atEnd() already holds and nothing is dropped.
            if (text.endsWith('\n')) {
                text.chop(1);
            } else {
                // A line longer than any record: the rest of it is read and dropped here.
                while (!file.atEnd() && !file.readLine(kChunk).endsWith('\n')) {
                }
            }
            if (text.endsWith('\r')) {
                text.chop(1);
            }
            if (std::optional<ArchiveEntry> entry = entryOfReportLine(text, source)) {
                stored = batches.add(std::move(*entry));
            } else {
                // Only the first 20 are kept, each cut to 200 bytes, so a large foreign file
                // cannot fill memory; notRecords still counts the rest.
                if (outcome.notRecordsShown.size() < kNotRecordsShown) {
                    outcome.notRecordsShown.append({number, text.left(kLongestShown)});
                }
                ++outcome.notRecords;
            }
        }
    }
    if (file.error() != QFileDevice::NoError) {
        return cannotRead(file.errorString());
    }
    // After a stop, stored is still true, so the batch in hand is archived here. After a failed
    // store the flush is not tried again.
    if (!stored || !batches.flush()) {
        outcome.failure = ImportOutcome::Failure::ArchiveFailed;
        outcome.problem = archive.problem();
        return outcome;
    }
    outcome.lastTransferCut = inTransfer;
    outcome.bytesOfCutTransfer = bytesOfCutTransfer;
    outcome.records = batches.total();
    outcome.alreadyThere = batches.alreadyThere();
    outcome.blocks = line.counters();
    // With 120 records read and 20 already there, the event says 100 new. A stopped import is
    // logged too, so the archive tells why only part of a file is in it.
    if (outcome.records > 0) {
        ArchiveEvent event;
        event.kind = QStringLiteral("import");
        event.detail = QStringLiteral("%1 (%2): %3 records, %4 new, %5 already archived%6")
                           .arg(QDir::toNativeSeparators(info.absoluteFilePath()),
                                outcome.report ? QStringLiteral("a saved report")
                                               : QStringLiteral("a capture"))
                           .arg(outcome.records)
                           .arg(outcome.records - outcome.alreadyThere)
                           .arg(outcome.alreadyThere)
                           .arg(stopped ? QStringLiteral("; stopped there") : QString());
        if (!archive.addEvent(event)) {
            outcome.failure = ImportOutcome::Failure::ArchiveFailed;
            outcome.problem = archive.problem();
            return outcome;
        }
    }
    if (stopped) {
        outcome.failure = ImportOutcome::Failure::Stopped;
        return outcome;
    }
    const bool sawBlocks =
        !outcome.report && outcome.blocks.rejected() + outcome.blocks.transfersDecoded() > 0;
    // A capture whose blocks were all rejected, or that breaks off after "START", is still a
    // capture: its counters tell the story instead of NoRecords.
    if (outcome.records == 0 && !sawBlocks && !outcome.lastTransferCut) {
        outcome.failure = ImportOutcome::Failure::NoRecords;
    }
    // The answer is ignored, since nothing is left to stop.
    if (progress) {
        progress(size, size, outcome.records);
    }
    return outcome;
}

} // namespace ostra
