// Putting back a journal of 100,000 lines at start-up, against saving the same report: reading
// the journal back must cost no more than writing it did. CPU time, both in this run.
// usage: bench_restore [LINES]

#include "CpuTime.h"
#include "ReceivePath.h"
#include "ReportFile.h"
#include "ReportJournal.h"
#include "ReportLog.h"
#include "TransferMaker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Runs the step five times and takes the middle of the sorted times, index 5 / 2 = 2, so one
// unusually slow or fast run does not shift the result. Whatever the step returns is ignored.
template <typename Step> double medianCpuMs(Step step)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const double start = cpuMs();
        step();
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform as it is built. A platform the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no display is needed to lay out the lines
    }
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    ostra::TransferMaker maker(3);
    ostra::ReceivePath decoding;
    QPlainTextEdit view;
    // The log works on the view's document, so the view is declared first and destroyed after it.
    ostra::ReportLog log(view.document());
    // Whole transfers are added, so the count can pass the request: at 15 lines each, 100000 takes
    // 6667 transfers and gives 100005 lines.
    while (log.lineCount() < lines) {
        decoding.feed(maker.transfer(15), log);
    }
    const QByteArray report = log.toJournal();

    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/.ostra12-bench-XXXXXX"));
    const QString saved = folder.filePath(QStringLiteral("saved.txt"));
    // Converting the text happens inside the step, so its cost counts as part of saving.
    const double saveMs = medianCpuMs([&] { ostra::saveReportFile(log.toWindows1256(), saved); });

    const QString journalFolder = folder.filePath(QStringLiteral("state"));
    const double restoreMs = medianCpuMs([&] {
        QDir().mkpath(journalFolder);
        QFile file(journalFolder + QStringLiteral("/journal.txt"));
        // WriteOnly truncates, so each run starts from the same journal bytes.
        file.open(QIODevice::WriteOnly);
        file.write(report);
        // Closing flushes QFile's buffer before the journal is opened on the folder.
        file.close();
        const double start = cpuMs();
        ostra::ReportJournal journal(journalFolder);
        journal.open();
        QPlainTextEdit restored;
        ostra::ReportLog restoredLog(restored.document());
        restoredLog.restore(journal.leftover().report);
        // A partial restore would give a meaningless time, so a differing count ends the run with
        // 1.
        if (restoredLog.lineCount() != log.lineCount()) {
            std::fprintf(stderr, "restored %lld lines of %lld\n",
                         static_cast<long long>(restoredLog.lineCount()),
                         static_cast<long long>(log.lineCount()));
            std::exit(1);
        }
        return cpuMs() - start;
    });
    std::printf("lines                          %lld (%lld bytes)\n",
                static_cast<long long>(log.lineCount()), static_cast<long long>(report.size()));
    std::printf("save, CPU median               %.0f ms\n", saveMs);
    std::printf("journal read and restored      %.0f ms CPU (goal: within 2 s)\n", restoreMs);
    // Up to 1.00 meets the aim: 300 ms against 400 ms prints 0.75. A higher ratio is only printed
    // and the exit code stays 0.
    std::printf("ratio restore/save             %.2f\n", restoreMs / saveMs);
    return 0;
}
