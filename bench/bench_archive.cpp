// The archive's costs, each beside its reference in the same run:
//  - archiving one 15-record transfer, disk sync included, beside the journal's write of it;
//  - ostra12-archive import of a capture of RECORDS records, and export --csv of them all, in CPU
//    time beside a plain C program on the SQLite C API (reference_archive) doing the same;
//  - finding by a part of the identifier over all dates, and a month's totals by day;
//  - the file's size per record, indexes included;
//  - archiving a transfer into the archive of RECORDS records, beside the empty one.
// usage: bench_archive [RECORDS]   (default 1,000,000)

#include "ArchiveChain.h"
#include "CpuTime.h"
#include "ReceivePath.h"
#include "RecordArchive.h"
#include "ReportJournal.h"
#include "TransferMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <sys/resource.h>
#include <vector>

using namespace ostra;

namespace {

double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A child process's CPU time and wall time in ms; exits the benchmark when it fails.
std::pair<double, double> runChild(const QString &program, const QStringList &arguments)
{
    const double before = childrenCpuMs();
    QElapsedTimer wall;
    wall.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return {childrenCpuMs() - before, double(wall.elapsed())};
}

// A child's own CPU time (ms) and peak memory (KiB), as GNU time reports them; exits the
// benchmark when it fails.
std::pair<double, double> cpuAndPeakOfChild(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%U %S %M"), program} +
                      arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
    const QList<QByteArray> said = process.readAllStandardError().trimmed().split('\n');
    const QList<QByteArray> figures = said.constLast().split(' ');
    return {(figures.value(0).toDouble() + figures.value(1).toDouble()) * 1e3,
            figures.value(2).toDouble()};
}

template <typename Step> double medianCpuMs(Step step, int times = 7)
{
    std::vector<double> all;
    for (int i = 0; i < times; ++i) {
        const double start = cpuMs();
        step();
        all.push_back(cpuMs() - start);
    }
    std::sort(all.begin(), all.end());
    return all[all.size() / 2];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A 15-record transfer as the device sends it, decoded: its archive entries and report lines.
struct Transfer
{
    std::vector<ArchiveEntry> entries;
    QByteArray lines;
};

std::vector<Transfer> transfers(int seed, int count)
{
    TransferMaker maker(seed);
    std::vector<Transfer> made;
    for (int i = 0; i < count; ++i) {
        ReceivePath path;
        std::vector<Record> records;
        const std::string transfer = maker.transfer(15);
        for (const char &byte : transfer) {
            if (path.receive(std::string_view(&byte, 1))) {
                path.decodeEndedBlock(records);
            }
        }
        auto &[entries, lines] = made.emplace_back();
        for (const Record &record : records) {
            entries.push_back(entryOf(record, QDateTime::currentMSecsSinceEpoch(), "Com1"));
            lines += QByteArray::fromStdString(formatReportLine(record, i * 15 + 1)) + "\r\n";
        }
    }
    return made;
}

// Archives each transfer as the archive's thread does; the median wall time of one, and the
// mean CPU time.
std::pair<double, double> archiveEach(RecordArchive &archive, const std::vector<Transfer> &all)
{
    std::vector<double> wall;
    double cpu = 0;
    for (const auto &transfer : all) {
        QElapsedTimer clock;
        clock.start();
        const double before = cpuMs();
        archive.add(transfer.entries);
        cpu += cpuMs() - before;
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {median(wall), cpu / double(all.size())};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 wanted = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const QString tool = QCoreApplication::applicationDirPath() + "/../tools/ostra12-archive";
    const QString reference = QCoreApplication::applicationDirPath() + "/reference_archive";
    // On the disk the operator's files are on, not a tmpfs: the sync is part of the cost.
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/.ostra12-bench-XXXXXX"));

    // --- One transfer, as the window archives it, beside the journal's write of its lines.
    double emptyArchiveCpu = 0;
    {
        RecordArchive archive(folder.filePath("transfers.sqlite"));
        archive.keepTemporariesInMemory();
        ReportJournal journal(folder.filePath("state"));
        if (!archive.open() || !journal.open()) {
            std::fprintf(stderr, "cannot open: %s\n", qPrintable(archive.problem()));
            return 1;
        }
        const auto made = transfers(5, 200);
        const auto [archivingMs, archivingCpu] = archiveEach(archive, made);
        emptyArchiveCpu = archivingCpu;
        std::vector<double> journalling;
        for (const auto &transfer : made) {
            QElapsedTimer clock;
            clock.start();
            journal.append(transfer.lines);
            journalling.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("archiving a 15-record transfer, synced: median %.2f ms (goal 5 ms), %.2f ms "
                    "CPU; the journal's write of its lines: median %.2f ms; the transfer itself "
                    "takes 69 ms at 38400 baud\n",
                    archivingMs, archivingCpu, median(journalling));
        // The chain's own part of it: each record's link bytes and digest, and the read of the
        // last link the transfer's links follow.
        std::vector<ArchiveEntry> transfer;
        archive.forEach(
            {}, [&](const ArchiveEntry &entry) { transfer.push_back(entry); }, 15);
        const std::optional<QString> desk = archive.desk();
        constexpr int kRounds = 2000;
        QByteArray digest;
        const double chainCpu = cpuMs();
        for (int round = 0; round < kRounds; ++round) {
            archive.head();
            for (const ArchiveEntry &entry : transfer) {
                digest = chainDigest(digest, recordLinkBytes(entry, entry.seq + round, desk));
            }
        }
        std::printf("the chain's part of archiving a 15-record transfer: %.4f ms CPU (goal 0.1 ms)"
                    "\n",
                    (cpuMs() - chainCpu) / kRounds);
    }

    // --- A capture of `wanted` records over three years, and the same rows for the C program.
    const QString capture = folder.filePath("capture.bin");
    const QString rows = folder.filePath("rows.tsv");
    {
        QFile out(capture);
        QFile tsv(rows);
        out.open(QIODevice::WriteOnly);
        tsv.open(QIODevice::WriteOnly);
        TransferMaker maker(17);
        std::mt19937 random(3);
        ReceivePath path;
        qint64 made = 0;
        while (made < wanted) {
            QByteArray transfer = QByteArray::fromStdString(maker.transfer(15));
            const int year = 1401 + int(random() % 3);
            transfer[5] = char(year >> 8);
            transfer[6] = char(year & 0xFF);
            transfer[7] = char(1 + random() % 12);
            transfer[8] = char(1 + random() % 29);
            out.write(transfer);
            std::vector<Record> records;
            for (const char &byte : transfer) {
                if (path.receive(std::string_view(&byte, 1))) {
                    path.decodeEndedBlock(records);
                }
            }
            for (const Record &record : records) {
                const ArchiveEntry e = entryOf(record, -1, "capture.bin");
                tsv.write(QByteArray::number(e.blockDate) + '\t' +
                          QByteArray::number(e.firstReading) + '\t' + e.firstTime.toLatin1() +
                          '\t' + QByteArray::number(e.secondReading) + '\t' +
                          e.secondTime.toLatin1() + '\t' + QByteArray::number(e.difference) + '\t' +
                          QByteArray::number(e.codeA) + '\t' + QByteArray::number(e.codeB) + '\t' +
                          e.identifier.toUtf8() + '\t' + e.raw.toHex() + '\t' +
                          QByteArray::number(identityHash(e)) + '\n');
            }
            made += qint64(records.size());
        }
        std::printf("capture: %lld records, %.1f MB\n", static_cast<long long>(made),
                    double(out.size()) / 1e6);
    }

    // --- Import, ours against the C program's one transaction.
    const QString archivePath = folder.filePath("archive.sqlite");
    const QString referencePath = folder.filePath("reference.sqlite");
    const auto [importCpu, importWall] =
        runChild(tool, {"--archive", archivePath, "import", capture});
    const auto [refImportCpu, refImportWall] = runChild(reference, {"import", rows, referencePath});
    std::printf("import:  ostra12-archive %.0f ms CPU (%.0f ms wall), reference %.0f ms CPU "
                "(%.0f ms wall): ratio %.2f CPU (goal 1.5)\n",
                importCpu, importWall, refImportCpu, refImportWall, importCpu / refImportCpu);
    std::printf("size:    %.1f bytes a record, indexes included (goal 150); reference file "
                "%.1f\n",
                double(QFileInfo(archivePath).size()) / double(wanted),
                double(QFileInfo(referencePath).size()) / double(wanted));

    // --- Transfers archived into the archive of all those records, beside the empty one's.
    {
        RecordArchive archive(archivePath);
        archive.keepTemporariesInMemory();
        if (!archive.open()) {
            std::fprintf(stderr, "cannot open: %s\n", qPrintable(archive.problem()));
            return 1;
        }
        const auto [ms, cpu] = archiveEach(archive, transfers(6, 200));
        std::printf("archiving a 15-record transfer into the archive of %lld records: median %.2f "
                    "ms, %.2f ms CPU, %.2f times the empty archive's (goal 2 at 10,000,000)\n",
                    static_cast<long long>(wanted), ms, cpu, cpu / emptyArchiveCpu);
    }

    // --- Export of everything as CSV.
    const QString ours = folder.filePath("ours.csv");
    const QString theirs = folder.filePath("reference.csv");
    const auto [exportCpu, exportWall] =
        runChild(tool, {"--archive", archivePath, "export", "--csv", ours});
    const auto [refExportCpu, refExportWall] = runChild(reference, {"export", archivePath, theirs});
    QFile a(ours);
    QFile b(theirs);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    const bool same = a.readAll() == b.readAll();
    std::printf("export --csv: ostra12-archive %.0f ms CPU (%.0f ms wall), reference %.0f ms CPU "
                "(%.0f ms wall): ratio %.2f CPU (goal 1.5); the same bytes: %s\n",
                exportCpu, exportWall, refExportCpu, refExportWall, exportCpu / refExportCpu,
                same ? "yes" : "NO");

    // --- The chain walked whole, against a plain SHA-256 of the archive's file.
    const auto [verifyCpu, verifyWall] = runChild(tool, {"--archive", archivePath, "verify"});
    const auto [shaCpu, shaWall] = runChild("sha256sum", {archivePath});
    std::printf("verify:  ostra12-archive %.0f ms CPU (%.0f ms wall; goal 3000 ms for 1,000,000), "
                "sha256sum of the file %.0f ms CPU (%.0f ms wall): ratio %.2f CPU\n",
                verifyCpu, verifyWall, shaCpu, shaWall, verifyCpu / shaCpu);

    // --- Day reports of about 20,000 and 100,000 records (the days from the first on), in CPU
    // and peak memory beside one of a single day's records.
    {
        RecordArchive reading(archivePath);
        reading.open(ArchiveAccess::Read);
        const auto days = reading.totals(TotalsBy::Day, {});
        const auto dateOf = [](const QString &text) { return parseBlockDate(text).value_or(0); };
        std::vector<std::pair<qint64, qint64>> ranges; // (last day, records through it)
        qint64 through = 0;
        for (size_t d = 0; days && d + 1 < days->size(); ++d) {
            through += (*days)[d].records;
            ranges.emplace_back(dateOf((*days)[d].group), through);
        }
        const QString first = days && !days->empty() ? days->front().group : QString();
        const auto reportOf = [&](qint64 wanted) {
            auto at = std::find_if(ranges.begin(), ranges.end(),
                                   [&](const auto &range) { return range.second >= wanted; });
            if (at == ranges.end()) {
                at = ranges.end() - 1;
            }
            ArchiveEntry last;
            last.blockDate = at->first;
            const auto [cpu, peak] = cpuAndPeakOfChild(
                tool, {"--archive", archivePath, "day-report", "--from", first, "--to",
                       last.blockDateText(), "--pdf", folder.filePath("day.pdf")});
            return std::tuple{at->second, cpu, peak};
        };
        const auto [oneDay, oneCpu, onePeak] = reportOf(1);
        for (const qint64 wanted : {20000, 100000}) {
            const auto [records, cpu, peak] = reportOf(wanted);
            std::printf("day report of %lld records to PDF: %.0f ms CPU, peak memory %.1f MiB, "
                        "%.1f MiB more than for %lld records (%.0f ms CPU); goals for 20,000: "
                        "3000 ms, 64 MiB added; 100,000: 5 times the time, the same memory\n",
                        static_cast<long long>(records), cpu, peak / 1024, (peak - onePeak) / 1024,
                        static_cast<long long>(oneDay), oneCpu);
        }
    }

    // --- Queries the archive window makes as the operator types.
    RecordArchive archive(archivePath);
    archive.open();
    ArchiveFilter part;
    part.identifierPart = QStringLiteral("45");
    // Finding is what the window shows at once: the first rows found, newest first. How many
    // there are in all comes with the totals a moment later; counting them alone is timed too.
    int shown = 0;
    const double findMs = medianCpuMs([&] {
        shown = 0;
        archive.forEach(
            part, [&](const ArchiveEntry &) { ++shown; }, 100, ArchiveOrder::NewestFirst);
    });
    qint64 found = 0;
    const double countMs = medianCpuMs([&] { found = archive.count(part).value_or(-1); });
    ArchiveFilter month;
    month.from = parseBlockDate("1402/03/01");
    month.to = parseBlockDate("1402/03/31");
    size_t days = 0;
    const double totalsMs = medianCpuMs([&] {
        days = archive.totals(TotalsBy::Day, month).value_or(std::vector<ArchiveTotals>()).size();
    });
    std::printf("find by a part of the identifier (\"45\", all dates): the first %d found in %.1f "
                "ms CPU (goal 50); counting all %lld of them: %.0f ms CPU\n",
                shown, findMs, static_cast<long long>(found), countMs);
    std::printf("a month's totals by day (%zu rows): %.1f ms CPU (goal 50)\n", days, totalsMs);

    // What the archive window asks each time a filter field changes as the operator types: the
    // first page of rows, newest first (the table narrows with it), then, on the next turn of
    // the event loop, the totals by day.
    for (const auto &[what, filter] : {std::pair{"a month and a part of the identifier",
                                                 [&] {
                                                     ArchiveFilter f = month;
                                                     f.identifierPart = QStringLiteral("4");
                                                     return f;
                                                 }()},
                                       std::pair{"all dates and a part of the identifier", part}}) {
        const double tableMs = medianCpuMs([&] {
            int page = 0;
            archive.forEach(
                filter, [&](const ArchiveEntry &) { ++page; }, 200, ArchiveOrder::NewestFirst);
        });
        const double totalsMs = medianCpuMs([&] { archive.totals(TotalsBy::Day, filter); });
        std::printf("the archive window as one types (%s): the table narrows in %.0f ms CPU (goal "
                    "100), its totals follow in %.0f ms\n",
                    what, tableMs, totalsMs);
    }
    return 0;
}
