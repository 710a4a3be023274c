#include "ArchivePrint.h"

#include <QAbstractTextDocumentLayout>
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

QString receivedForDisplay(const ArchiveEntry &entry)
{
    if (entry.receivedAtMs < 0) {
        return QStringLiteral("imported from %1").arg(entry.source);
    }
    return QStringLiteral("%1 on %2")
        .arg(QDateTime::fromMSecsSinceEpoch(entry.receivedAtMs)
                 .toLocalTime()
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             entry.source);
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
        return day.blockDateText();
    };
    QStringList parts;
    if (filter.from && filter.to && *filter.from == *filter.to) {
        parts << QStringLiteral("Block date %1").arg(dateText(*filter.from));
    } else {
        if (filter.from) {
            parts << QStringLiteral("from %1").arg(dateText(*filter.from));
        }
        if (filter.to) {
            parts << QStringLiteral("to %1").arg(dateText(*filter.to));
        }
    }
    if (!filter.identifierPart.isEmpty()) {
        parts << QStringLiteral("identifiers with %1")
                     .arg(identifierForDisplay(filter.identifierPart));
    }
    if (filter.codeA) {
        parts << QStringLiteral("code A %1").arg(*filter.codeA);
    }
    if (filter.codeB) {
        parts << QStringLiteral("code B %1").arg(*filter.codeB);
    }
    return parts.isEmpty() ? QStringLiteral("All records") : parts.join(QStringLiteral(", "));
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
        return QStringLiteral("<tr><td>%1</td><td align=right><b>%2</b></td></tr>")
            .arg(escaped(name), escaped(value));
    };
    QString html = QStringLiteral("<h3 align=center>Ostra12 weighing ticket</h3>");
    if (copy) {
        html += QStringLiteral("<p align=center style='font-size:14pt'><b>Copy</b></p>");
    }
    html += QStringLiteral("<p align=center style='font-size:16pt'><b>%1</b></p>")
                .arg(escaped(identifierForDisplay(entry.identifier)));
    html += QStringLiteral("<table width=100% cellspacing=0 cellpadding=2>");
    html +=
        row(QStringLiteral("First reading"),
            QStringLiteral("%1 at %2").arg(entry.firstReading).arg(timeOrDash(entry.firstTime)));
    html +=
        row(QStringLiteral("Second reading"),
            QStringLiteral("%1 at %2").arg(entry.secondReading).arg(timeOrDash(entry.secondTime)));
    html += row(QStringLiteral("Difference"), QString::number(entry.difference));
    html += row(QStringLiteral("Code A"), QString::number(entry.codeA));
    html += row(QStringLiteral("Code B"), QString::number(entry.codeB));
    html += row(QStringLiteral("Block date"), entry.blockDateText());
    const QString gregorian = entry.gregorianDate();
    html += row(QStringLiteral("Gregorian date"),
                gregorian.isEmpty() ? QStringLiteral("-") : gregorian);
    html += row(QStringLiteral("Received"), receivedForDisplay(entry));
    html += row(QStringLiteral("Record"), QString::number(entry.id));
    html += QStringLiteral("</table>");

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
    QString html = QStringLiteral("<h3>Ostra12 day report</h3><p>%1</p>").arg(escaped(heading));
    html += QStringLiteral(
        "<table width=100% border=1 cellspacing=0 cellpadding=2>"
        "<tr><th>Block date</th><th>Gregorian</th><th>First</th><th>Time</th><th>Second</th>"
        "<th>Time</th><th>Difference</th><th>A</th><th>B</th><th>Identifier</th></tr>");
    for (const ArchiveEntry &e : entries) {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td align=right>%3</td><td>%4</td>"
                               "<td align=right>%5</td><td>%6</td><td align=right>%7</td>"
                               "<td align=right>%8</td><td align=right>%9</td><td>%10</td></tr>")
                    .arg(e.blockDateText(), e.gregorianDate())
                    .arg(e.firstReading)
                    .arg(timeOrDash(e.firstTime))
                    .arg(e.secondReading)
                    .arg(timeOrDash(e.secondTime))
                    .arg(e.difference)
                    .arg(e.codeA)
                    .arg(e.codeB)
                    .arg(escaped(identifierForDisplay(e.identifier)));
    }
    html += QStringLiteral("<tr><td colspan=2><b>Total: %1 records</b></td><td align=right><b>%2"
                           "</b></td><td></td><td align=right><b>%3</b></td><td></td>"
                           "<td align=right><b>%4</b></td><td colspan=3></td></tr></table>")
                .arg(totals.records)
                .arg(totals.firstReadings)
                .arg(totals.secondReadings)
                .arg(totals.differences);
    QTextDocument document;
    document.setDefaultFont(printFont());
    document.setHtml(html);
    // Not paginated beforehand: print() breaks it into pages and numbers them.
    document.print(&device);
}

QString ticketPdf(const ArchiveEntry &entry, bool copy, TicketPaper paper, const QString &path)
{
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("Ticket %1").arg(entry.id));
    writer.setCreator(QStringLiteral("Ostra12"));
    printTicket(entry, copy, paper, writer);
    return QFileInfo(path).size() > 0 ? QString() : QStringLiteral("cannot write %1").arg(path);
}

QString dayReportPdf(RecordArchive &archive, const ArchiveFilter &filter, const QString &path)
{
    std::vector<ArchiveEntry> entries;
    if (!archive.forEach(filter, [&](const ArchiveEntry &e) { entries.push_back(e); })) {
        return QStringLiteral("cannot read the archive: %1").arg(archive.problem());
    }
    const auto totals = archive.totals(TotalsBy::Day, filter);
    if (!totals || totals->empty()) {
        return QStringLiteral("cannot read the archive: %1").arg(archive.problem());
    }
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("Day report"));
    writer.setCreator(QStringLiteral("Ostra12"));
    printDayReport(entries, totals->back(), describeFilter(filter), writer);
    return QFileInfo(path).size() > 0 ? QString() : QStringLiteral("cannot write %1").arg(path);
}

} // namespace ostra
