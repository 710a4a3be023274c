// The central archive's costs, on a PostgreSQL server of the benchmark's own, each beside its
// reference in the same run:
//  - pushing RECORDS waiting records (ostra12-archive central push) beside psql's \copy of the
//    same rows into the same tables with the same indexes (goal: 20,000 records a second, or at
//    most 1.5 times \copy, whichever is slower);
//  - the sender's CPU per 15-record transfer when the centre is reachable, beside the desk's own
//    archiving of it (goal: 1 ms);
//  - finding by a part of the identifier and a month's totals over ROWS central records (made
//    with generate_series), beside one scan of the table (goal: 100 ms each).
// usage: bench_central [RECORDS] [ROWS]   (defaults 100,000 and 10,000,000)

#include "CentralArchive.h"
#include "CentralSender.h"
#include "CpuTime.h"
#include "PostgresServer.h"
#include "ReceivePath.h"
#include "RecordArchive.h"
#include "TransferMaker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace ostra;
using ostra::test::PostgresServer;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall ms of `step`, the median of `times`.
template <typename Step> double medianWallMs(Step step, int times = 5)
{
    std::vector<double> all;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        all.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(all);
}

void check(bool ok, const QString &what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_central: %s\n", qPrintable(what));
        std::exit(1);
    }
}

std::vector<ArchiveEntry> decoded(const std::string &transfer, qint64 receivedAtMs)
{
    ReceivePath path;
    std::vector<Record> records;
    for (const char &byte : transfer) {
        if (path.receive(std::string_view(&byte, 1))) {
            path.decodeEndedBlock(records);
        }
    }
    std::vector<ArchiveEntry> entries;
    for (const Record &record : records) {
        entries.push_back(entryOf(record, receivedAtMs, "Com1"));
    }
    return entries;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 wanted = argc > 1 ? std::atoll(argv[1]) : 100000;
    const qint64 rows = argc > 2 ? std::atoll(argv[2]) : 10000000;
    const QString tool = QCoreApplication::applicationDirPath() + "/../tools/ostra12-archive";
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/.ostra12-bench-XXXXXX"));
    PostgresServer server;
    const QString started = server.start();
    check(started.isEmpty(), started);
    {
        CentralArchive central(server.keyValues());
        check(central.init(), central.problem());
    }

    // --- A desk's archive of `wanted` records, as a year of captures brings them.
    const QString desk = folder.filePath("desk.sqlite");
    {
        QFile out(folder.filePath("capture.bin"));
        out.open(QIODevice::WriteOnly);
        TransferMaker maker(23);
        std::mt19937 random(5);
        for (qint64 made = 0; made < wanted; made += 15) {
            QByteArray transfer = QByteArray::fromStdString(maker.transfer(15));
            transfer[7] = char(1 + random() % 12);
            transfer[8] = char(1 + random() % 29);
            out.write(transfer);
        }
    }
    QProcess import;
    import.start(tool, {"--archive", desk, "import", folder.filePath("capture.bin")});
    check(import.waitForFinished(-1) && import.exitCode() == 0, "import failed");

    // --- The push, beside \copy of the same rows into the same tables.
    const auto childrenCpuMs = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    // The server's processes: what they ran themselves, and what those that ended ran (reaped
    // by their parent). The machine is shared, so CPU is what the push is held to.
    const qint64 postmaster = server.postmasterPid();
    const auto serverCpuMs = [postmaster] {
        double ticks = 0;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile statFile("/proc/" + pid + "/stat");
            if (!statFile.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray stat = statFile.readAll();
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            // The postmaster and its children (each of them a process group of its own).
            if (fields.size() < 15 ||
                (pid.toLongLong() != postmaster && fields[1].toLongLong() != postmaster)) {
                continue;
            }
            for (int field : {11, 12, 13, 14}) { // utime, stime, cutime, cstime
                ticks += fields[field].toDouble();
            }
        }
        return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    };
    const double cpuBefore = childrenCpuMs();
    const double serverBefore = serverCpuMs();
    QElapsedTimer clock;
    clock.start();
    QProcess push;
    push.start(tool, {"--archive", desk, "central", "push", server.keyValues(), "--desk", "one"});
    check(push.waitForFinished(-1) && push.exitCode() == 0,
          "push failed: " + QString::fromLocal8Bit(push.readAllStandardError()));
    const double pushMs = double(clock.nsecsElapsed()) / 1e6;
    const double pushCpuMs = childrenCpuMs() - cpuBefore;
    QThread::msleep(500); // the push's server process reaped by its parent, its CPU counted
    const double pushServerMs = serverCpuMs() - serverBefore;
    const qint64 pushed = server.psql("SELECT count(*) FROM links").second.trimmed().toLongLong();
    // Where psql, run as the server's user, can write and read.
    QTemporaryDir copyFolder(QDir::tempPath() + QStringLiteral("/ostra12-copy-XXXXXX"));
    QFile::setPermissions(copyFolder.path(), QFile::Permissions(0x7777));
    const QString copied = copyFolder.filePath("copied");
    // The rows as the push left them, written and read again by psql on the client's side.
    const auto psqlRun = [&](const QString &command) {
        return server.runAsServer(
            PostgresServer::binary("psql"),
            {"-d", server.keyValues(), "-v", "ON_ERROR_STOP=1", "-c", command});
    };
    check(psqlRun(QString("\\copy records TO '%1.records'").arg(copied)).first == 0, "copy out");
    check(psqlRun(QString("\\copy links TO '%1.links'").arg(copied)).first == 0, "copy out");
    check(server.psql("TRUNCATE links, events, printed, records").first == 0, "truncate");
    const double copyCpuBefore = childrenCpuMs();
    const double copyServerBefore = serverCpuMs();
    clock.restart();
    check(psqlRun(QString("\\copy records FROM '%1.records'").arg(copied)).first == 0, "copy in");
    check(psqlRun(QString("\\copy links FROM '%1.links'").arg(copied)).first == 0, "copy in");
    const double copyMs = double(clock.nsecsElapsed()) / 1e6;
    QThread::msleep(500);
    const double copyCpuMs = childrenCpuMs() - copyCpuBefore + serverCpuMs() - copyServerBefore;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("push: %lld records in %.0f ms, %.0f records a second (goal 20,000); psql "
                "\\copy of the same rows %.0f ms: ratio %.2f (goal 1.5)\n",
                static_cast<long long>(pushed), pushMs, double(pushed) / pushMs * 1000.0, copyMs,
                pushMs / copyMs);
    std::printf("in CPU (the client and the server's processes): push %.0f ms (%.0f of it the "
                "tool's), \\copy %.0f ms: ratio %.2f (goal 1.5)\n",
                pushCpuMs + pushServerMs, pushCpuMs, copyCpuMs,
                (pushCpuMs + pushServerMs) / copyCpuMs);

    // --- A transfer at a time, as a desk's sender sends it: its CPU beside archiving it.
    {
        RecordArchive local(folder.filePath("transfers.sqlite"));
        check(local.open(), local.problem());
        CentralArchive central(server.keyValues());
        central.setDesk("transfers");
        central.setArchiveIdentity(local.identity().value_or(QString()));
        check(central.open(ArchiveAccess::Use), central.problem());
        DeskProgress progress;
        TransferMaker maker(29);
        std::vector<double> sending;
        std::vector<double> archiving;
        for (int i = 0; i < 200; ++i) {
            const std::vector<ArchiveEntry> entries =
                decoded(maker.transfer(15), QDateTime::currentMSecsSinceEpoch());
            double cpu = threadCpuMs();
            check(local.add(entries).has_value(), local.problem());
            archiving.push_back(threadCpuMs() - cpu);
            QString problem;
            bool centralFailed = false;
            cpu = threadCpuMs();
            check(pushNextLinks(local, central, progress, 5000, problem, centralFailed).has_value(),
                  problem);
            sending.push_back(threadCpuMs() - cpu);
        }
        std::printf("sending a 15-record transfer to the centre: median %.3f ms CPU of the "
                    "sender's thread (goal 1 ms); archiving it at the desk: %.3f ms CPU\n",
                    median(sending), median(archiving));
    }

    // --- Tens of millions of central records: a vehicle found by a part of its identifier,
    // and a month's totals.
    clock.restart();
    check(server.psql("INSERT INTO sources(name) VALUES ('bench') ON CONFLICT DO NOTHING").first ==
              0,
          "sources");
    // A million rows a statement: each within the time psql is given.
    constexpr qint64 kChunk = 1000000;
    for (qint64 from = 1; from <= rows; from += kChunk) {
        const qint64 to = std::min(rows, from + kChunk - 1);
        const auto [status, said] = server.psql(
            QString("INSERT INTO records(desk, desk_record_id, block_date, first_reading, "
                    "first_time, second_reading, second_time, difference, code_a, code_b, "
                    "identifier, received_at, source_id) SELECT 'desk-' || (g % 7), g, "
                    "(1400 + g % 4) * 1000000 + (1 + g / 29 % 12) * 1000 + 1 + g % 29, g, "
                    "'08:15', g / 2, '09:40', g - g / 2, g % 256, g / 256 % 256, "
                    "(10 + g % 90)::text || chr(1576 + g / 90 % 24) || (100 + g / 2160 % "
                    "900)::text, 1700000000000 + g, (SELECT id FROM sources WHERE name = "
                    "'bench') FROM generate_series(%1, %2) g")
                .arg(from)
                .arg(to));
        check(status == 0, "generate_series: " + said);
    }
    // As autovacuum leaves a table that has stopped growing (PostgreSQL vacuums tables that are
    // only inserted into too): its visibility map set, so that an index alone can answer.
    check(server.psql("VACUUM (ANALYZE) records").first == 0, "vacuum");
    const qint64 made = server.psql("SELECT count(*) FROM records").second.trimmed().toLongLong();
    check(made >= rows, QString("only %1 records were made").arg(made));
    std::printf("made %lld central records in %.0f s\n", static_cast<long long>(rows),
                double(clock.elapsed()) / 1000.0);
    CentralArchive central(server.keyValues());
    check(central.open(ArchiveAccess::Read), central.problem());
    ArchiveFilter part;
    part.identifierPart = QString::fromUtf8("ب34");
    ArchiveFilter month;
    month.from = 1402005001;
    month.to = 1402005031;
    qint64 found = 0;
    const double scanMs = medianWallMs([&] { central.count({}); }, 3);
    const double firstPageMs = medianWallMs([&] {
        found = 0;
        central.forEach(
            part, [&](const ArchiveEntry &) { ++found; }, 200, ArchiveOrder::NewestFirst);
    });
    qint64 counted = 0;
    const double countMs = medianWallMs([&] { counted = central.count(part).value_or(-1); });
    std::optional<std::vector<ArchiveTotals>> totals;
    const double totalsMs = medianWallMs([&] { totals = central.totals(TotalsBy::Day, month); });
    std::printf("over %lld records: one scan of the table (count) %.0f ms; \"ب34\": the first "
                "page (%lld rows) %.1f ms, counting its %lld records %.1f ms (goal 100 ms); a "
                "month's totals by day (%lld records) %.1f ms (goal 100 ms)\n",
                static_cast<long long>(rows), scanMs, static_cast<long long>(found), firstPageMs,
                static_cast<long long>(counted), countMs,
                static_cast<long long>(totals ? totals->back().records : -1), totalsMs);
    // The same with the server set as the README advises for a server of two cores, where
    // parallel workers cost more to start than they save.
    check(server.psql("ALTER DATABASE ostra12 SET max_parallel_workers_per_gather = 0").first == 0,
          "alter database");
    CentralArchive serial(server.keyValues());
    check(serial.open(ArchiveAccess::Read), serial.problem());
    const double serialScanMs = medianWallMs([&] { serial.count({}); }, 3);
    const double serialTotalsMs =
        medianWallMs([&] { totals = serial.totals(TotalsBy::Day, month); });
    std::printf("without parallel workers: one scan %.0f ms; a month's totals by day %.1f ms "
                "(goal 100 ms)\n",
                serialScanMs, serialTotalsMs);
    std::fflush(stdout);
    return 0;
}
