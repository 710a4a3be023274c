// Scrolling the archive window's table from its first page to its last, over all dates of an
// archive of RECORDS records: what a page costs at the end beside what it costs at the start
// (each page is found by its key, so the last should cost what the first does). CPU time of the
// whole process (the page reader's thread reads, the window's thread takes the rows), the
// median of ten pages at each end. Goal: the last at most 2 × the first.
// usage: bench_paging [RECORDS]   (default 1,000,000)

#include "ArchiveWindow.h"
#include "CpuTime.h"
#include "RecordArchive.h"
#include "WindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const ostra::bench::PrivateHome home;

    // The archive, as years of a desk's transfers imported from a capture.
    if (!ostra::bench::writeCapture(home.filePath("capture.bin"), records, 17)) {
        std::fprintf(stderr, "bench_paging: cannot write the capture\n");
        return 1;
    }
    const QString archive = home.filePath("archive.sqlite");
    QProcess importer;
    importer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    importer.start(QStringLiteral(OSTRA12_ARCHIVE_TOOL),
                   {QStringLiteral("--archive"), archive, QStringLiteral("import"),
                    home.filePath("capture.bin")});
    if (!importer.waitForFinished(-1) || importer.exitCode() != 0) {
        std::fprintf(stderr, "bench_paging: the import failed\n");
        return 1;
    }

    ArchiveWindow window(archive);
    window.fromDate->clear(); // all dates
    window.toDate->clear();
    window.show();
    ArchiveTableModel *model = window.model();
    const auto settled = [&] {
        // The reader's thread posts each page: the loop sleeps until it comes.
        while (model->isReading()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };
    QElapsedTimer quiet; // the filter's totals and the first showing settle first
    quiet.start();
    ostra::bench::waitUntil([&] { return !model->isReading() && quiet.elapsed() > 2000; });

    std::vector<double> pageMs;
    QElapsedTimer wall;
    wall.start();
    while (model->canFetchMore({})) {
        const double before = cpuMs();
        model->fetchMore({});
        settled();
        pageMs.push_back(cpuMs() - before);
    }
    const double wallS = double(wall.elapsed()) / 1e3;
    constexpr size_t kEnds = 10;
    if (pageMs.size() < 2 * kEnds + 1) {
        std::fprintf(stderr, "bench_paging: only %zu pages\n", pageMs.size());
        return 1;
    }
    // The very last page is short; the ten before it are whole.
    const double first = median({pageMs.begin(), pageMs.begin() + kEnds});
    const double last = median({pageMs.end() - kEnds - 1, pageMs.end() - 1});
    std::printf("scrolling the archive window to the end of %d records: %d rows in %zu pages in "
                "%.1f s; a page %.3f ms CPU at the start, %.3f ms at the end: %.2f x (goal 2)\n",
                records, model->rowCount(), pageMs.size() + 1, wallS, first, last, last / first);
    return model->rowCount() >= records ? 0 : 1;
}
