#pragma once
// What is printed from the archive: a ticket for one weighing (A6, or an 80 mm roll) and a day
// report of the records a filter takes (A4, with totals and page numbers). Both are drawn on any
// paged device: a PDF file (QPdfWriter) or a printer.

#include "ArchiveTexts.h"
#include "Error.h"
#include "RecordArchive.h"

#include <QString>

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
// Sets A4 portrait and draws the records the filter takes, page by page as they are read (so
// that memory stays flat however many there are): on each page the title, the filter, the
// column headings and "page N of M"; the totals after the last record.
Outcome<void> printDayReport(ArchiveStore &archive, const ArchiveFilter &filter,
                             QPagedPaintDevice &device);

// What a ticket says above everything else of a void record, and of one whose link in the
// archive's chain no longer fits it.
QString ticketVoidWarning(const QString &reason);
QString ticketUnverifiedWarning();
// Writes a PDF, or says why it could not.
Outcome<void> ticketPdf(const ArchiveEntry &entry, bool copy, TicketPaper paper,
                        const QString &path, const QString &warning = {});
Outcome<void> dayReportPdf(ArchiveStore &archive, const ArchiveFilter &filter, const QString &path);

} // namespace ostra
