#pragma once
// Writing what the archive holds: CSV for a spreadsheet, the saved-report form, totals. The window
// and ostra12-archive write through these, so that both give the same bytes.

#include "RecordArchive.h"

#include <QString>

#include <functional>

namespace ostra {

struct ExportOutcome
{
    qint64 records = 0;
    QString problem;        // empty when every byte was written
    bool cancelled = false; // the progress said stop: nothing was written
};

// Told how many records are out, now and then; false stops the export, which then leaves no
// output behind (a file that was there stays as it was).
using ExportProgress = std::function<bool(qint64)>;

// The CSV header line's columns, in order.
QByteArray csvHeader();

// CSV, UTF-8 with a byte-order mark (so that a spreadsheet reads the Persian letter), CR LF,
// RFC 4180 quoting; `target` is a file, written whole or not at all, a device or FIFO written
// directly, or "-" for standard output (see OutputFile).
ExportOutcome exportCsv(ArchiveStore &archive, const ArchiveFilter &filter, const QString &target,
                        const ExportProgress &progress = {});
// The records as a saved report numbered from 00001 (Windows-1256, CR LF).
ExportOutcome exportReport(ArchiveStore &archive, const ArchiveFilter &filter,
                           const QString &target, const ExportProgress &progress = {});
// Totals as CSV to `csvTarget`, or as a table on standard output when it is empty.
ExportOutcome exportTotals(ArchiveStore &archive, TotalsBy by, const ArchiveFilter &filter,
                           const QString &csvTarget);

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break;
// one that a spreadsheet would take for a formula (a leading =, +, -, @, tab or CR) gets a
// leading apostrophe first.
QByteArray csvField(const QString &value);

} // namespace ostra
