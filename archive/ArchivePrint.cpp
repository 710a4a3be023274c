#include "ArchivePrint.h"

#include "OutputFile.h"

#include "Language.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace ostra {
namespace {

constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopIsolate(0x2069);
constexpr QChar kLeftToRightMark(0x200E);

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A number as the interface's people read it.
QString shown(qint64 number)
{
    return digitsForPeople(QString::number(number));
}

QString receivedForDisplay(const ArchiveEntry &entry)
{
    if (entry.receivedAtMs < 0) {
        return QCoreApplication::translate("ArchivePrint", "imported from %1").arg(entry.source);
    }
    return QCoreApplication::translate("ArchivePrint", "%1 on %2")
        .arg(momentForPeople(QDateTime::fromMSecsSinceEpoch(entry.receivedAtMs).toLocalTime()),
             entry.source);
}

// Right to left in a Persian interface: the table's rows then read from the right.
QString openHtml()
{
    return persianInterface() ? QStringLiteral("<html dir=rtl><body>")
                              : QStringLiteral("<html><body>");
}

QString timeOrDash(const QString &time)
{
    return time.isEmpty() ? QStringLiteral("-----") : time;
}

QFont printFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9);
    return font;
}

} // namespace

QString identifierForDisplay(const QString &identifier)
{
    // A mark after the letter keeps the three digits after it on its right; the isolate keeps
    // the whole in this order inside right-to-left text.
    QString shown = identifier;
    if (shown.size() == 6) {
        shown.insert(3, kLeftToRightMark);
    }
    return kLeftToRightIsolate + shown + kPopIsolate;
}

QString datesForDisplay(const ArchiveEntry &entry)
{
    const QString gregorian = entry.gregorianDate();
    return gregorian.isEmpty() ? entry.blockDateText()
                               : QStringLiteral("%1 (%2)").arg(entry.blockDateText(), gregorian);
}

QString describeFilter(const ArchiveFilter &filter)
{
    const auto dateText = [](qint64 date) {
        ArchiveEntry day;
        day.blockDate = date;
        return digitsForPeople(day.blockDateText());
    };
    QStringList parts;
    if (filter.from && filter.to && *filter.from == *filter.to) {
        parts << QCoreApplication::translate("ArchivePrint", "Block date %1")
                     .arg(dateText(*filter.from));
    } else {
        if (filter.from) {
            parts << QCoreApplication::translate("ArchivePrint", "from %1")
                         .arg(dateText(*filter.from));
        }
        if (filter.to) {
            parts << QCoreApplication::translate("ArchivePrint", "to %1").arg(dateText(*filter.to));
        }
    }
    if (!filter.identifierPart.isEmpty()) {
        parts << QCoreApplication::translate("ArchivePrint", "identifiers with %1")
                     .arg(identifierForDisplay(filter.identifierPart));
    }
    if (filter.codeA) {
        parts << QCoreApplication::translate("ArchivePrint", "code A %1").arg(shown(*filter.codeA));
    }
    if (filter.codeB) {
        parts << QCoreApplication::translate("ArchivePrint", "code B %1").arg(shown(*filter.codeB));
    }
    return parts.isEmpty() ? QCoreApplication::translate("ArchivePrint", "All records")
                           : parts.join(QCoreApplication::translate("ArchivePrint", ", "));
}

void printTicket(const ArchiveEntry &entry, bool copy, TicketPaper paper, QPagedPaintDevice &device)
{
    const QPageSize size =
        paper == TicketPaper::A6
            ? QPageSize(QPageSize::A6)
            : QPageSize(QSizeF(80, 200), QPageSize::Millimeter, QStringLiteral("80 mm roll"));
    device.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    const auto row = [](const QString &name, const QString &value) {
        // The name at the start of the row, the value at its far end: in Persian the name at the
        // right. (The cells change places rather than the table its direction: a right-to-left
        // table here is laid out no wider than its text.)
        return persianInterface()
                   ? QStringLiteral("<tr><td align=left><b>%2</b></td><td align=right>%1</td></tr>")
                         .arg(escaped(name), escaped(value))
                   : QStringLiteral("<tr><td>%1</td><td align=right><b>%2</b></td></tr>")
                         .arg(escaped(name), escaped(value));
    };
    QString html = QStringLiteral("<html><body><h3 align=center>%1</h3>")
                       .arg(QCoreApplication::translate("ArchivePrint", "Ostra12 weighing ticket"));
    if (copy) {
        html += QStringLiteral("<p align=center style='font-size:14pt'><b>%1</b></p>")
                    .arg(QCoreApplication::translate("ArchivePrint", "Copy"));
    }
    html += QStringLiteral("<p align=center dir=ltr style='font-size:16pt'><b>%1</b></p>")
                .arg(escaped(identifierForDisplay(entry.identifier)));
    html += QStringLiteral("<table width=100% cellspacing=0 cellpadding=2>");
    const auto reading = [](qint64 value, const QString &time) {
        return digitsForPeople(QCoreApplication::translate("ArchivePrint", "%1 at %2")
                                   .arg(value)
                                   .arg(timeOrDash(time)));
    };
    html += row(QCoreApplication::translate("ArchivePrint", "First reading"),
                reading(entry.firstReading, entry.firstTime));
    html += row(QCoreApplication::translate("ArchivePrint", "Second reading"),
                reading(entry.secondReading, entry.secondTime));
    html += row(QCoreApplication::translate("ArchivePrint", "Difference"), shown(entry.difference));
    html += row(QCoreApplication::translate("ArchivePrint", "Code A"), shown(entry.codeA));
    html += row(QCoreApplication::translate("ArchivePrint", "Code B"), shown(entry.codeB));
    html += row(QCoreApplication::translate("ArchivePrint", "Block date"),
                digitsForPeople(entry.blockDateText()));
    const QString gregorian = entry.gregorianDate();
    html += row(QCoreApplication::translate("ArchivePrint", "Gregorian date"),
                gregorian.isEmpty() ? QStringLiteral("-") : digitsForPeople(gregorian));
    html += row(QCoreApplication::translate("ArchivePrint", "Received"), receivedForDisplay(entry));
    html += row(QCoreApplication::translate("ArchivePrint", "Record"), shown(entry.id));
    html += QStringLiteral("</table></body></html>");

    QTextDocument document;
    // Laid out for the device, so that its points are the paper's points.
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(printFont());
    document.setHtml(html);
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    document.setTextWidth(page.width());
    QPainter painter(&device);
    document.drawContents(&painter);
}

void printDayReport(const std::vector<ArchiveEntry> &entries, const ArchiveTotals &totals,
                    const QString &heading, QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    QString html =
        openHtml() + QStringLiteral("<h3>%1</h3><p>%2</p>")
                         .arg(QCoreApplication::translate("ArchivePrint", "Ostra12 day report"),
                              escaped(heading));
    html += QStringLiteral("<table width=100% border=1 cellspacing=0 cellpadding=2><tr>");
    for (const char *column :
         {QT_TRANSLATE_NOOP("ArchivePrint", "Block date"),
          QT_TRANSLATE_NOOP("ArchivePrint", "Gregorian"),
          QT_TRANSLATE_NOOP("ArchivePrint", "First"), QT_TRANSLATE_NOOP("ArchivePrint", "Time"),
          QT_TRANSLATE_NOOP("ArchivePrint", "Second"), QT_TRANSLATE_NOOP("ArchivePrint", "Time"),
          QT_TRANSLATE_NOOP("ArchivePrint", "Difference"), QT_TRANSLATE_NOOP("ArchivePrint", "A"),
          QT_TRANSLATE_NOOP("ArchivePrint", "B"),
          QT_TRANSLATE_NOOP("ArchivePrint", "Identifier")}) {
        html +=
            QStringLiteral("<th>%1</th>").arg(QCoreApplication::translate("ArchivePrint", column));
    }
    html += QStringLiteral("</tr>");
    for (const ArchiveEntry &e : entries) {
        html += digitsForPeople(
            QStringLiteral(
                "<tr><td>%1</td><td>%2</td><td align=right>%3</td><td>%4</td>"
                "<td align=right>%5</td><td>%6</td><td align=right>%7</td>"
                "<td align=right>%8</td><td align=right>%9</td><td><p dir=ltr>%10</p></td></tr>")
                .arg(e.blockDateText(), e.gregorianDate())
                .arg(e.firstReading)
                .arg(timeOrDash(e.firstTime))
                .arg(e.secondReading)
                .arg(timeOrDash(e.secondTime))
                .arg(e.difference)
                .arg(e.codeA)
                .arg(e.codeB)
                .arg(escaped(identifierForDisplay(e.identifier))));
    }
    html +=
        QStringLiteral("<tr><td colspan=2><b>%1</b></td><td align=right><b>%2"
                       "</b></td><td></td><td align=right><b>%3</b></td><td></td>"
                       "<td align=right><b>%4</b></td><td colspan=3></td></tr></table>"
                       "</body></html>")
            .arg(digitsForPeople(QCoreApplication::translate("ArchivePrint", "Total: %1 records")
                                     .arg(totals.records)),
                 shown(totals.firstReadings), shown(totals.secondReadings),
                 shown(totals.differences));
    QTextDocument document;
    document.setDefaultFont(printFont());
    document.setHtml(html);
    // Not paginated beforehand: print() breaks it into pages and numbers them.
    document.print(&device);
}

Outcome<void> ticketPdf(const ArchiveEntry &entry, bool copy, TicketPaper paper,
                        const QString &path)
{
    OutputFile out(path);
    if (const Outcome<void> opened = out.open(); !opened) {
        return opened;
    }
    {
        QPdfWriter writer(out.device());
        writer.setTitle(QCoreApplication::translate("ArchivePrint", "Ticket %1").arg(entry.id));
        writer.setCreator(QStringLiteral("Ostra12"));
        printTicket(entry, copy, paper, writer);
    }
    return out.commit();
}

Outcome<void> dayReportPdf(RecordArchive &archive, const ArchiveFilter &filter, const QString &path)
{
    const auto unreadable = [&] {
        return Outcome<void>::failed(
            QCoreApplication::translate("ArchivePrint", "cannot read the archive: %1")
                .arg(archive.problem()));
    };
    std::vector<ArchiveEntry> entries;
    if (!archive.forEach(filter, [&](const ArchiveEntry &e) { entries.push_back(e); })) {
        return unreadable();
    }
    const auto totals = archive.totals(TotalsBy::Day, filter);
    if (!totals || totals->empty()) {
        return unreadable();
    }
    OutputFile out(path);
    if (const Outcome<void> opened = out.open(); !opened) {
        return opened;
    }
    {
        QPdfWriter writer(out.device());
        writer.setTitle(QCoreApplication::translate("ArchivePrint", "Day report"));
        writer.setCreator(QStringLiteral("Ostra12"));
        printDayReport(entries, totals->back(), describeFilter(filter), writer);
    }
    return out.commit();
}

} // namespace ostra
