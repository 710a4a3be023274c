// Saving a long report, the way it is done now against the way it was first done (the whole text
// built as one string, converted and round-trip checked, then written through QSaveFile), on the
// same 100,000-line view; and the memory the process keeps after Clear.
// usage: bench_save [LINES]

#include "ReceivePath.h"
#include "ReportFile.h"
#include "ReportLog.h"
#include "ResidentMemory.h"
#include "TransferMaker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The first way: the whole text, converted by the codec, checked by converting it back.
void saveAsBefore(const QTextDocument &document, const QString &path)
{
    // The whole text as the first way made it: line by line, without the view's marks, joined
    // by CR LF.
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            text += QStringLiteral("\r\n");
        }
        text += ostra::ReportLog::withoutMarks(block.text())
                    .replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    }
    QStringEncoder encoder("windows-1256");
    const QByteArray bytes = encoder.encode(text);
    QStringDecoder decoder("windows-1256");
    if (encoder.hasError() || QString(decoder.decode(bytes)) != text) {
        std::fprintf(stderr, "the text did not convert\n");
        std::exit(1);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot save\n");
        std::exit(1);
    }
}

template <typename Save> double medianMs(Save save)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        save();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    QPlainTextEdit view;
    view.resize(553, 446);
    ostra::ReportLog log(view.document());
    const long empty = residentKiB();
    ostra::ReceivePath path;
    ostra::TransferMaker maker(5);
    while (log.lineCount() < lines) {
        path.feed(maker.transfer(15), log);
    }
    const long full = residentKiB();

    QTemporaryDir dir;
    const QString before = dir.filePath("before.txt");
    const QString now = dir.filePath("now.txt");
    const double beforeMs = medianMs([&] { saveAsBefore(*view.document(), before); });
    const double nowMs = medianMs([&] { ostra::saveReportFile(log.windows1256Pieces(), now); });
    const double encodeMs = medianMs([&] { log.toWindows1256(); });
    const QByteArray bytes = log.toWindows1256();
    const double writeMs = medianMs([&] { ostra::saveReportFile(bytes, now); });
    std::printf("  of which converting %.0f ms, writing and flushing to disk %.0f ms\n", encodeMs,
                writeMs);

    // The reference: the same bytes written and flushed as dd conv=fsync does, in one process.
    const QString plain = dir.filePath("dd.txt");
    const double ddMs = medianMs([&] {
        QFile file(plain);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        for (qsizetype at = 0; at < bytes.size(); at += 1 << 20) {
            file.write(bytes.constData() + at, std::min<qsizetype>(1 << 20, bytes.size() - at));
        }
        ::fsync(file.handle());
    });
    // The memory a save adds at its peak: the high-water mark is reset first (Linux).
    const auto highWaterKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').value(0).toLong();
            }
        }
        return 0L;
    };
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const long beforeSave = residentKiB();
    ostra::saveReportFile(log.windows1256Pieces(), now);
    std::printf("save in pieces: %.0f ms, %.2f times writing the same bytes as dd conv=fsync "
                "(%.0f ms; goal 2); memory added at its peak: %s\n",
                nowMs, nowMs / ddMs, ddMs,
                reset
                    ? qPrintable(QStringLiteral("%1 MiB (goal 16)")
                                     .arg(double(highWaterKiB() - beforeSave) / 1024.0, 0, 'f', 1))
                    : "not measured (no clear_refs)");
    QFile a(before);
    QFile b(now);
    const bool same =
        a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
    std::printf("save %lld lines (%.1f MB): %.0f ms now, %.0f ms the first way: %.0f%% "
                "(target <= 40%%); the files are %s\n",
                static_cast<long long>(log.lineCount()), double(QFileInfo(now).size()) / 1e6, nowMs,
                beforeMs, 100 * nowMs / beforeMs, same ? "identical" : "DIFFERENT");

    log.clear(); // as Clear does: the view lets go of the lines on its next turn, then
    QApplication::processEvents();
    ostra::releaseFreedMemory();
    const long cleared = residentKiB();
    std::printf("memory: %ld KiB empty, %ld KiB with the lines, %ld KiB after Clear: %.0f%% of "
                "what the lines took is kept\n",
                empty, full, cleared, 100.0 * double(cleared - empty) / double(full - empty));
    return same ? 0 : 1;
}
