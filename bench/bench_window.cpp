// The real window receiving from a pseudo-terminal, with its journal and archive on the disk the
// home folder is on (offscreen):
//  - as fast as the line can go: lines a second, beside a 921600-baud line sending back to back
//    (5,236 lines a second of 15-record transfers);
//  - at a 38400-baud pace, in 44-byte reads and a byte a read: this process's CPU time per
//    transfer, less the thread that plays the device, beside the transfer's 69 ms, and the
//    window's thread's share (the archive has a thread of its own).
// The journal's and the archive's costs are part of both, and depend on the disk.
// usage: bench_window [TRANSFERS [PACED]]   (defaults: 2000 for the fast run, 40 paced)

#include "CpuTime.h"
#include "MainU.h"
#include "PseudoTerminal.h"
#include "ReportLog.h"
#include "ReportView.h"
#include "ResidentMemory.h"
#include "SerialTestSupport.h"
#include "TransferMaker.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int transfers = argc > 1 ? std::atoi(argv[1]) : 2000;
    const ostra::bench::PrivateHome home;
    auto line = ostra::test::linkedPseudoTerminal(1);
    TForm1 form;
    form.show();

    ostra::TransferMaker maker(7);
    std::string fast;
    for (int i = 0; i < transfers; ++i) {
        fast += maker.transfer(15);
    }
    {
        const qint64 lines = qint64(transfers) * 15;
        const long residentBefore = residentKiB();
        QElapsedTimer wall;
        wall.start();
        const double cpu = cpuMs();
        // Each tenth of the lines: when it was in, and the CPU it had cost by then, the window's
        // thread's share apart (the rest is mostly the archive's thread).
        struct Tenth
        {
            double wall;   // ms
            double cpu;    // ms, the whole process
            double window; // ms, the window's thread
        };
        std::vector<Tenth> tenths;
        const double windowCpu = threadCpuMs();
        ostra::test::BackgroundWriter writer(*line, fast);
        ostra::bench::waitUntil([&] {
            const qint64 shown = form.reportLog().lineCount();
            while (tenths.size() < 10 && shown >= lines * qint64(tenths.size() + 1) / 10) {
                tenths.push_back(
                    {double(wall.nsecsElapsed()) / 1e6, cpuMs() - cpu, threadCpuMs() - windowCpu});
            }
            return shown >= lines;
        });
        const double seconds = wall.elapsed() / 1e3;
        const double linesPerSecond = double(lines) / seconds;
        std::printf("as fast as the line goes: %d transfers, %.0f lines a second, %.2f times a "
                    "921600-baud line's 5,236 (goal 2); %.2f ms CPU a transfer\n",
                    transfers, linesPerSecond, linesPerSecond / 5236.0,
                    (cpuMs() - cpu) / transfers);
        // Whether the cost stays flat as the report grows (goals: every tenth at least twice
        // the line's 5,236 lines a second; the last tenth's CPU a transfer at most 1.2 times
        // the first's; at most 500 bytes a line held).
        Tenth before{};
        for (size_t t = 0; t < tenths.size(); ++t) {
            const double transfersInTenth = double(lines) / 10 / 15;
            std::printf("  tenth %zu: %.0f lines a second, %.3f ms CPU a transfer (the window's "
                        "thread %.3f)\n",
                        t + 1, double(lines) / 10 / ((tenths[t].wall - before.wall) / 1e3),
                        (tenths[t].cpu - before.cpu) / transfersInTenth,
                        (tenths[t].window - before.window) / transfersInTenth);
            before = tenths[t];
        }
        // Held when the last line shows, the records on their way to the archive with them;
        // then once the archive has them all, which is what the report itself holds.
        const double heldKiB = double(residentKiB() - residentBefore);
        form.keeper().archive()->waitUntilDone();
        QApplication::processEvents();
        ostra::releaseFreedMemory();
        const double keptKiB = double(residentKiB() - residentBefore);
        std::printf("  memory held: %.0f bytes a line when the last shows (%.1f MiB for %lld "
                    "lines), %.0f bytes a line once the archive has them all (goal 500)\n",
                    heldKiB * 1024 / double(lines), heldKiB / 1024, static_cast<long long>(lines),
                    keptKiB * 1024 / double(lines));
    }

    // At the pace of a 38400-baud line: each 264-byte transfer takes 68.75 ms. Once in 44-byte
    // pieces, as a USB adapter hands them over, and once a byte at a time, as `ostra12-sim`
    // writes them (each byte its own read when the window keeps up).
    const int kPaced = argc > 2 ? std::atoi(argv[2]) : 40;
    struct Pace
    {
        const char *name;
        size_t piece;  // bytes a write
        double goalMs; // the window's thread's CPU a transfer
    };
    for (const Pace pace : {Pace{"in 44-byte reads", 44, 2.0}, Pace{"a byte a read", 1, 4.0}}) {
        // Waited for by the transfers counted, not the report's lines: the wait looks after each
        // turn of the window's event loop, and counting the document's lines costs a walk of it.
        const std::uint64_t before = form.counters().transfersDecoded();
        const double cpu = cpuMs();
        const double windowCpu = threadCpuMs();
        double lineCpu = 0; // the simulated device's own: its thread's time, not the window's
        std::thread pacer([&] {
            // One clock for the whole run: a piece is due when the line would have carried it.
            constexpr double kByteUs = 1e6 / 3840; // 10 bits a byte
            const auto due = std::chrono::steady_clock::now();
            double sentUs = 0; // how long the line took for what was written so far
            for (int i = 0; i < kPaced; ++i) {
                const std::string transfer = maker.transfer(15);
                for (size_t at = 0; at < transfer.size(); at += pace.piece) {
                    line->write(std::string_view(transfer).substr(at, pace.piece));
                    sentUs += kByteUs * double(pace.piece);
                    std::this_thread::sleep_until(due + std::chrono::microseconds(llround(sentUs)));
                }
            }
            lineCpu = threadCpuMs(); // this thread's own
        });
        ostra::bench::waitUntil(
            [&] {
                return form.counters().transfersDecoded() >= before + kPaced &&
                       !form.Memo1->refreshPending(); // and the view has shown them
            },
            500);
        pacer.join();
        const double windowMs = (threadCpuMs() - windowCpu) / kPaced;
        std::printf("at a 38400-baud pace, %s: %.2f ms CPU a transfer (the transfer takes 69 "
                    "ms), of which the window's thread %.2f ms (goal %.0f); the simulated "
                    "device's writes not counted (%.2f ms)\n",
                    pace.name, (cpuMs() - cpu - lineCpu) / kPaced, windowMs, pace.goalMs,
                    lineCpu / kPaced);
    }
    form.Memo1->document()->setModified(false);
    return 0;
}
