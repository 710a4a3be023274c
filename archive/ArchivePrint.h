#pragma once
// What is printed from the archive: a ticket for one weighing (A6, or an 80 mm roll) and a day
// report of the records a filter takes (A4, with totals and page numbers). Both are drawn on any
// paged device: a PDF file (QPdfWriter) or a printer.

#include "ArchiveTexts.h"
#include "Error.h"
#include "RecordArchive.h"

#include <QString>

#include <functional>

class QImage;
class QPagedPaintDevice;

namespace ostra {

enum class TicketPaper
{
    A6,
    Roll80mm
};

// Sets the device's page for the ticket and draws it. `copy`: it was printed before.
// `warning` is printed above everything else (a void record, one that fails the check).
void printTicket(const ArchiveEntry &entry, bool copy, TicketPaper paper, QPagedPaintDevice &device,
                 const QString &warning = {});
// How far a day report has come (records drawn of all); false asks it to stop.
using DayReportProgress = std::function<bool(qint64 done, qint64 all)>;
// Sets A4 portrait and draws the records the filter takes, page by page as they are read (so
// that memory stays flat however many there are): on each page the title, the filter, the
// column headings and "page N of M"; the totals after the last record. Any thread may draw
// (on a printer or a PDF of its own).
Outcome<void> printDayReport(ArchiveStore &archive, const ArchiveFilter &filter,
                             QPagedPaintDevice &device, const DayReportProgress &progress = {});
// Page `page` (from 1; past the last, the last) of that report alone, as an image of A4 at
// `dotsPerInch`, for a preview that draws the pages it shows; how many pages the report has.
// Reads the rows up to the end of that page.
Outcome<qint64> drawDayReportPage(ArchiveStore &archive, const ArchiveFilter &filter, qint64 page,
                                  QImage &image, int dotsPerInch);

// What a ticket says above everything else of a void record, and of one whose link in the
// archive's chain no longer fits it.
QString ticketVoidWarning(const QString &reason);
QString ticketUnverifiedWarning();
// Writes a PDF, or says why it could not.
Outcome<void> ticketPdf(const ArchiveEntry &entry, bool copy, TicketPaper paper,
                        const QString &path, const QString &warning = {});
Outcome<void> dayReportPdf(ArchiveStore &archive, const ArchiveFilter &filter, const QString &path,
                           const DayReportProgress &progress = {});

} // namespace ostra
