// How long the real window's event loop waits, at the longest, between two turns (a probe timer
// every 5 ms on the window's thread notes the longest gap) while:
//  - the device sends back to back as fast as a pseudo-terminal goes;
//  - another process imports RECORDS records into the same archive while transfers arrive;
//  - the archive window exports those records to CSV (a job on a thread of its own);
//  - the archive window previews a day report of DAY records (its first and last pages, each
//    drawn on a thread of its own).
// Goal: 50 ms for each. usage: bench_eventloop [RECORDS [DAY]]   (defaults 200000 and 20000)

#include "ArchiveWindow.h"
#include "DayReportPreview.h"
#include "MainU.h"
#include "PseudoTerminal.h"
#include "SerialTestSupport.h"
#include "TransferMaker.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Notes the longest time between two of its timeouts, less its interval.
class GapProbe
{
public:
    GapProbe()
    {
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastNs = 0;
        m_longestNs = 0;
        m_timer.start();
    }
    double longestGapMs()
    {
        m_timer.stop();
        return std::max(0.0, m_longestNs / 1e6 - kIntervalMs);
    }

private:
    static constexpr int kIntervalMs = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

void report(const char *what, double gapMs)
{
    std::printf("longest wait of the window's event loop %s: %.0f ms (goal 50)\n", what, gapMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int dayRecords = argc > 2 ? std::atoi(argv[2]) : 20000;
    const ostra::bench::PrivateHome home;
    auto line = ostra::test::linkedPseudoTerminal(1);
    TForm1 form;
    form.show();
    GapProbe probe;

    // Back to back.
    ostra::TransferMaker maker(7);
    std::string fast;
    for (int i = 0; i < 1000; ++i) {
        fast += maker.transfer(15);
    }
    probe.start();
    {
        ostra::test::BackgroundWriter writer(*line, fast);
        ostra::bench::waitUntil([&] { return form.reportLog().lineCount() >= 15000; });
    }
    report("while the device sends back to back (1,000 transfers)", probe.longestGapMs());

    // Another process imports into the same archive while transfers arrive, one every 70 ms.
    if (!ostra::bench::writeCapture(home.filePath("capture.bin"), records, 11)) {
        std::fprintf(stderr, "bench_eventloop: cannot write the capture\n");
        return 1;
    }
    const QString archive = ostra::RecordArchive::defaultPath();
    QProcess importer;
    importer.start(QStringLiteral(OSTRA12_ARCHIVE_TOOL),
                   {QStringLiteral("--archive"), archive, QStringLiteral("import"),
                    home.filePath("capture.bin")});
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] { line->write(maker.transfer(15)); });
    probe.start();
    pace.start(70);
    ostra::bench::waitUntil([&] { return importer.state() == QProcess::NotRunning; });
    pace.stop();
    report(qPrintable(QStringLiteral("while another process imports %1 records and transfers "
                                     "arrive")
                          .arg(records)),
           probe.longestGapMs());

    // An export of all of them from the archive window: a job on a thread of its own.
    form.btnArchive->click();
    ArchiveWindow *window = form.archiveWindow();
    // Its first showing (style, layout, the first page of rows) is not the export's.
    QElapsedTimer settle;
    settle.start();
    ostra::bench::waitUntil([&] { return settle.elapsed() > 500; });
    probe.start();
    window->exportCsv(home.filePath("all.csv"));
    report(qPrintable(QStringLiteral("while the archive window exports %1 records to CSV")
                          .arg(QFileInfo(home.filePath("all.csv")).size() > 0 ? records : 0)),
           probe.longestGapMs());

    // A day report's preview: the records of one block date.
    {
        std::vector<ostra::ArchiveEntry> day;
        ostra::TransferMaker oneDay(13);
        while (int(day.size()) < dayRecords) {
            const std::string transfer = oneDay.transfer(15);
            const std::string block = transfer.substr(5, transfer.size() - 8);
            std::vector<ostra::Record> decoded;
            ostra::decodeRecords(reinterpret_cast<const std::uint8_t *>(block.data()),
                                 std::int64_t(block.size()), decoded);
            for (ostra::Record &record : decoded) {
                record.year = 1405;
                record.month = 9;
                record.day = 1;
                day.push_back(ostra::entryOf(record, 1700000000000LL, QStringLiteral("Com2")));
            }
        }
        ostra::RecordArchive adding(archive);
        adding.open();
        adding.add(day);
    }
    window->fromDate->setText(QStringLiteral("1405/09/01"));
    window->toDate->setText(QStringLiteral("1405/09/01"));
    // The table takes the day's rows and its totals first: that is the filter's, not the
    // preview's.
    QElapsedTimer filtered;
    filtered.start();
    ostra::bench::waitUntil(
        [&] { return !window->model()->isReading() && filtered.elapsed() > 1000; });
    // The first page, then the last (every row before it is read), then closed.
    QTimer closePreview;
    QObject::connect(&closePreview, &QTimer::timeout, [] {
        auto *preview = qobject_cast<DayReportPreview *>(QApplication::activeModalWidget());
        if (preview == nullptr || preview->shownPage() == 0) {
            return;
        }
        if (preview->shownPage() < preview->pages()) {
            preview->showPage(preview->pages());
        } else {
            preview->reject();
        }
    });
    closePreview.start(200);
    probe.start();
    window->printDayReport();
    report(qPrintable(QStringLiteral("while the archive window previews a day report of %1 "
                                     "records")
                          .arg(dayRecords)),
           probe.longestGapMs());
    form.Memo1->document()->setModified(false);
    return 0;
}
