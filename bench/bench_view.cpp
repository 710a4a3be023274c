// The cost of appending decoded lines to the report view as it grows: 100,000 one-record
// transfers, each line numbered from the view's line count, in a shown view (offscreen by
// default) with the event loop turning as it would between transfers.
//
// Then a 15-record transfer's lines shown and painted at the end of a long report, as the window
// shows them (ReportView::appendAtEnd), beside QPlainTextEdit's own way (one edit, then the view
// scrolled to the end), in turns of 20 transfers so that a busy moment of the machine falls on
// both.
//
// Times are CPU time of this process (the machine may be shared), not wall clock.
//
// usage: bench_view [LINES]

#include "ReceivePath.h"
#include "ReportJournal.h"
#include "ReportLines.h"
#include "ReportLog.h"
#include "ReportView.h"
#include "TransferMaker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

qint64 cpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int kWindow = std::min(1000, lines / 2); // lines timed at the start and at the end

    QPlainTextEdit view;
    view.resize(553, 446);
    view.show();
    ostra::ReportLog log(view.document());
    ostra::ReceivePath path;
    ostra::TransferMaker maker(3);
    const std::string transfer = maker.transfer(1);

    qint64 firstNs = 0;
    qint64 lastNs = 0;
    for (int i = 0; i < lines; ++i) {
        const qint64 start = cpuNs();
        path.feed(transfer, log);
        const qint64 ns = cpuNs() - start;
        if (i < kWindow) {
            firstNs += ns;
        } else if (i >= lines - kWindow) {
            lastNs += ns;
        }
        if (i % 100 == 0) {
            app.processEvents(); // the view lays out and paints between transfers
        }
    }
    if (log.lineCount() != lines) {
        std::fprintf(stderr, "expected %d lines, the view holds %lld\n", lines,
                     static_cast<long long>(log.lineCount()));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines appended          %d\n", lines);
    std::printf("lines 1-%d (view holds up to %d)        %.1f us per line\n", kWindow, kWindow,
                firstNs / 1e3 / kWindow);
    std::printf("last %d lines (view holds up to %d)  %.1f us per line\n", kWindow, lines,
                lastNs / 1e3 / kWindow);
    std::printf("ratio last/first        %.2f\n", double(lastNs) / double(firstNs));
    std::printf("peak memory             %.1f MiB\n", usage.ru_maxrss / 1024.0);

    // What the journal adds to each transfer: its lines written and flushed to the disk (the
    // folder is on the same file system as the home folder here) before they show.
    QTemporaryDir folder(QDir::homePath() + QStringLiteral("/.ostra12-bench-XXXXXX"));
    ostra::ReportJournal journal(folder.path());
    journal.open();
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        ostra::CollectedLines transfer(0);
        ostra::ReceivePath decoding;
        decoding.feed(maker.transfer(15), transfer);
        QByteArray bytes;
        for (const std::string &line : transfer.lines()) {
            ostra::appendReportLine(bytes, line);
        }
        QElapsedTimer clock;
        clock.start();
        journal.append(bytes);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("journal, a 15-record transfer written and flushed: median %.2f ms, slowest "
                "%.2f ms (the transfer itself takes 69 ms at 38400 baud)%s\n",
                times[times.size() / 2], times.back(),
                journal.problem().isEmpty() ? "" : " JOURNAL FAILED");

    // Painting a transfer's lines at the end of a report of 5,000 lines, the view watching the end.
    ReportView ours;
    ours.setRefreshInterval(0); // every transfer shown and painted, as QPlainTextEdit does
    QPlainTextEdit plain;
    ostra::ReportLog ourLog(ours.document());
    ostra::ReportLog plainLog(plain.document());
    for (QPlainTextEdit *shown : {static_cast<QPlainTextEdit *>(&ours), &plain}) {
        shown->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
        shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        shown->resize(553, 446);
        shown->show();
    }
    ostra::CollectedLines collected(0);
    ostra::ReceivePath decoding;
    decoding.feed(maker.transfer(15), collected);
    const std::vector<std::string> &lines15 = collected.lines();
    for (int i = 0; i < 5000 / 15; ++i) {
        ourLog.appendLines(lines15);
        plainLog.appendLines(lines15);
    }
    plain.verticalScrollBar()->setValue(plain.verticalScrollBar()->maximum());
    ours.verticalScrollBar()->setValue(ours.verticalScrollBar()->maximum());
    app.processEvents();
    qint64 oursNs = 0;
    qint64 plainNs = 0;
    constexpr int kTurns = 25;
    constexpr int kTransfersATurn = 20;
    for (int turn = 0; turn < kTurns; ++turn) {
        qint64 start = cpuNs();
        for (int i = 0; i < kTransfersATurn; ++i) {
            QScrollBar *scroll = plain.verticalScrollBar();
            const bool atEnd = scroll->value() == scroll->maximum();
            plainLog.appendLines(lines15);
            if (atEnd) {
                scroll->setValue(scroll->maximum());
            }
            app.processEvents(); // painted
        }
        plainNs += cpuNs() - start;
        start = cpuNs();
        for (int i = 0; i < kTransfersATurn; ++i) {
            ours.appendAtEnd([&] { ourLog.appendLines(lines15); });
            app.processEvents();
        }
        oursNs += cpuNs() - start;
    }
    constexpr int kTransfers = kTurns * kTransfersATurn;
    std::printf("a 15-line transfer shown and painted at the end of a long report: %.3f ms CPU, "
                "QPlainTextEdit's own way %.3f ms: %.2f\n",
                oursNs / 1e6 / kTransfers, plainNs / 1e6 / kTransfers,
                double(oursNs) / double(plainNs));
    return 0;
}
