#include "ArchivePrint.h"

#include "ArchiveChain.h"
#include "ProgramIdentity.h"

#include "OutputFile.h"

#include "Language.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>

#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace ostra {
namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString receivedForDisplay(const ArchiveEntry &entry)
{
    if (entry.receivedAtMs < 0) {
        return QCoreApplication::translate("ArchivePrint", "imported from %1")
            .arg(isolated(entry.source));
    }
    return QCoreApplication::translate("ArchivePrint", "%1 on %2")
        .arg(isolated(
                 momentForPeople(QDateTime::fromMSecsSinceEpoch(entry.receivedAtMs).toLocalTime())),
             isolated(entry.source));
}

QString timeOrDash(const QString &time)
{
    return time.isEmpty() ? QStringLiteral("-----") : time;
}

QFont printFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // No "fi" or "ff" ligatures in English words, so that a PDF's words are found and copied as
    // they read (not in Persian: its letters must join).
    if (!persianInterface()) {
        font.setStyleStrategy(QFont::PreferNoShaping);
    }
    font.setPointSizeF(9);
    return font;
}

} // namespace

void printTicket(const ArchiveEntry &entry, bool copy, TicketPaper paper, QPagedPaintDevice &device,
                 const QString &warning)
{
    const QPageSize size =
        paper == TicketPaper::A6
            ? QPageSize(QPageSize::A6)
            : QPageSize(QSizeF(80, 200), QPageSize::Millimeter, QStringLiteral("80 mm roll"));
    device.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    const auto row = [](const QString &name, const QString &value) {
        // The name at the start of the row, the value at its far end: in Persian the name at the
        // right, and the value a right-to-left paragraph of its own (its numbers isolated), so
        // that "۱۹۴۴۱۹ در ساعت ۱۶:۳۱" reads in its order. (The cells change places rather than
        // the table its direction: a right-to-left table here is laid out no wider than its
        // text.)
        return persianInterface()
                   ? QStringLiteral("<tr><td align=left><p dir=rtl><b>%2</b></p></td>"
                                    "<td align=right>%1</td></tr>")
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
    if (!warning.isEmpty()) {
        html += QStringLiteral("<p align=center style='font-size:12pt'><b>%1</b></p>")
                    .arg(escaped(warning));
    }
    html += QStringLiteral("<p align=center dir=ltr style='font-size:16pt'><b>%1</b></p>")
                .arg(escaped(identifierForDisplay(digitsForPeople(entry.identifier))));
    html += QStringLiteral("<table width=100% cellspacing=0 cellpadding=2>");
    const auto reading = [](qint64 value, const QString &time) {
        return QCoreApplication::translate("ArchivePrint", "%1 at %2")
            .arg(isolated(numberForPeople(value)), isolated(digitsForPeople(timeOrDash(time))));
    };
    html += row(QCoreApplication::translate("ArchivePrint", "First reading"),
                reading(entry.firstReading, entry.firstTime));
    html += row(QCoreApplication::translate("ArchivePrint", "Second reading"),
                reading(entry.secondReading, entry.secondTime));
    html += row(QCoreApplication::translate("ArchivePrint", "Difference"),
                numberForPeople(entry.difference));
    html +=
        row(QCoreApplication::translate("ArchivePrint", "Code A"), numberForPeople(entry.codeA));
    html +=
        row(QCoreApplication::translate("ArchivePrint", "Code B"), numberForPeople(entry.codeB));
    html += row(QCoreApplication::translate("ArchivePrint", "Block date"),
                digitsForPeople(entry.blockDateText()));
    const QString gregorian = entry.gregorianDate();
    html += row(QCoreApplication::translate("ArchivePrint", "Gregorian date"),
                gregorian.isEmpty() ? QStringLiteral("-") : digitsForPeople(gregorian));
    html += row(QCoreApplication::translate("ArchivePrint", "Received"), receivedForDisplay(entry));
    html += row(QCoreApplication::translate("ArchivePrint", "Record"), numberForPeople(entry.id));
    if (entry.seq > 0) {
        // In Latin digits in either language: it is typed into a check as it stands.
        html += row(QCoreApplication::translate("ArchivePrint", "Seal"),
                    isolated(Seal{entry.seq, entry.digest}.text()));
    }
    html += QStringLiteral("</table></body></html>");

    QTextDocument document;
    // Laid out for the device, so that its points are the paper's points.
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(printFont());
    document.setHtml(html);
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    document.setTextWidth(page.width());
    if (paper == TicketPaper::Roll80mm) {
        // A roll is cut where the ticket ends: the page is as long as what is on it.
        constexpr qreal kMillimetresPerInch = 25.4;
        const qreal contentMm =
            document.size().height() / device.logicalDpiY() * kMillimetresPerInch;
        device.setPageLayout(
            QPageLayout(QPageSize(QSizeF(80, std::ceil(contentMm) + 10), QPageSize::Millimeter,
                                  QStringLiteral("80 mm roll")),
                        QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    }
    QPainter painter(&device);
    document.drawContents(&painter);
}

namespace {

// The day report's columns, in reading order.
struct ReportColumn
{
    const char *heading;
    QString widest; // the widest value the column shows
    bool number;    // aligned to the end
};

constexpr int kIdentifierColumn = 9;

// One row's cells, as the columns read.
QStringList reportCells(const ArchiveEntry &e)
{
    return {digitsForPeople(e.blockDateText()), digitsForPeople(e.gregorianDate()),
            numberForPeople(e.firstReading),    digitsForPeople(timeOrDash(e.firstTime)),
            numberForPeople(e.secondReading),   digitsForPeople(timeOrDash(e.secondTime)),
            numberForPeople(e.difference),      numberForPeople(e.codeA),
            numberForPeople(e.codeB),           identifierForDisplay(e.identifier)};
}

// Paints the report a page at a time, as its rows are read: the title, the filter and the
// column headings on every page, rows that never wrap, "page N of M" at the foot, and the
// totals after the last row. Persian pages run right to left.
// The totals' rows: the count, the sums, and what was left out as void.
constexpr int kTotalsRows = 3;

class DayReportPainter
{
public:
    // `page`: the rectangle to draw in, in the device's pixels (its origin at the margin).
    // `onlyPage`: draw that page alone (from 1; past the last, the last; the rows before it are
    // counted, not drawn), or (0) every page, each after the device's newPage() (then the
    // device is a QPagedPaintDevice).
    DayReportPainter(QPaintDevice &device, const QRectF &page, const QString &filter,
                     qint64 records, const QString &provenance, qint64 onlyPage = 0)
        : m_device(device), m_filter(filter), m_provenance(provenance),
          m_rightToLeft(persianInterface()), m_page(page), m_onlyPage(onlyPage)
    {
        m_painter.begin(&device);
        m_painter.translate(page.topLeft());
        m_page.moveTopLeft(QPointF(0, 0));
        m_font = printFont();
        m_bold = m_font;
        m_bold.setBold(true);
        m_title = m_font;
        m_title.setPointSizeF(m_font.pointSizeF() * 1.5);
        m_title.setBold(true);
        const QFontMetricsF metrics(m_font, &device);
        m_rowHeight = metrics.height() * 1.35;
        const QString letter = QStringLiteral("\u0628");
        m_columns = {
            {QT_TRANSLATE_NOOP("ArchivePrint", "Block date"), digitsForPeople("0000/00/000"),
             false},
            {QT_TRANSLATE_NOOP("ArchivePrint", "Gregorian"), digitsForPeople("0000-00-00"), false},
            {QT_TRANSLATE_NOOP("ArchivePrint", "First"), digitsForPeople("0000000"), true},
            {QT_TRANSLATE_NOOP("ArchivePrint", "Time"), digitsForPeople("00:00"), false},
            {QT_TRANSLATE_NOOP("ArchivePrint", "Second"), digitsForPeople("0000000"), true},
            {QT_TRANSLATE_NOOP("ArchivePrint", "Time"), digitsForPeople("00:00"), false},
            {QT_TRANSLATE_NOOP("ArchivePrint", "Difference"), digitsForPeople("0000000"), true},
            {QT_TRANSLATE_NOOP("ArchivePrint", "A"), digitsForPeople("000"), true},
            {QT_TRANSLATE_NOOP("ArchivePrint", "B"), digitsForPeople("000"), true},
            {QT_TRANSLATE_NOOP("ArchivePrint", "Identifier"),
             identifierForDisplay("00" + letter + "000"), false}};
        // Each column as wide as its widest value or its heading; what is left is shared out.
        const QFontMetricsF boldMetrics(m_bold, &device);
        const qreal padding = metrics.averageCharWidth();
        qreal used = 0;
        for (const ReportColumn &column : m_columns) {
            const qreal width = std::max(metrics.horizontalAdvance(column.widest),
                                         boldMetrics.horizontalAdvance(QCoreApplication::translate(
                                             "ArchivePrint", column.heading))) +
                                2 * padding;
            m_widths.push_back(width);
            used += width;
        }
        const qreal spare = std::max<qreal>(0, m_page.width() - used) / qreal(m_columns.size());
        for (qreal &width : m_widths) {
            width += spare;
        }
        m_padding = padding;
        const qreal top = QFontMetricsF(m_title, &device).height() * 1.4 + m_rowHeight * 2.2;
        // The foot takes two rows: the page number, then the seal and the program.
        m_rowsPerPage = std::max(1, int((m_page.height() - top - m_rowHeight * 2.5) / m_rowHeight));
        // The totals take the rows after the last record (kTotalsRows, on one page).
        m_pages = std::max<qint64>(1, (records + kTotalsRows + m_rowsPerPage - 1) / m_rowsPerPage);
        if (m_onlyPage > 0) {
            m_onlyPage = std::min(m_onlyPage, m_pages);
        }
        startPage();
    }

    qint64 pages() const { return m_pages; }
    // The rows up to the end of the one page drawn: no more need be read.
    qint64 rowsThroughPage() const { return m_onlyPage * m_rowsPerPage; }

    bool ok() const { return m_painter.isActive(); }

    // A void record is listed struck through and grey: it does not count in the totals.
    void add(const ArchiveEntry &entry, bool isVoid = false)
    {
        if (m_rowsOnPage == m_rowsPerPage) {
            nextPage();
        }
        if (isVoid && drawing()) {
            QFont struck = m_font;
            struck.setStrikeOut(true);
            m_painter.setPen(QPen(Qt::darkGray, 0));
            paintRow(reportCells(entry), struck);
            m_painter.setPen(QPen(Qt::black, 0));
        } else {
            paintRow(reportCells(entry), m_font);
        }
    }

    void finish(const ArchiveTotals &totals)
    {
        // The totals are lines of their own across the page, not cells of the columns: a
        // year's sums are wider than any reading, and a figure is never cut.
        if (m_rowsOnPage + std::min(kTotalsRows, m_rowsPerPage) > m_rowsPerPage) {
            nextPage();
        }
        if (!drawing()) {
            m_painter.end();
            return;
        }
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.drawLine(QPointF(0, m_y), QPointF(m_page.width(), m_y));
        QStringList said = {
            QCoreApplication::translate("ArchivePrint", "Total: %1 records")
                .arg(grouped(totals.records)),
            QCoreApplication::translate("ArchivePrint",
                                        "First readings %1 \u00B7 second readings %2 \u00B7 "
                                        "differences %3")
                .arg(grouped(totals.firstReadings), grouped(totals.secondReadings),
                     grouped(totals.differences))};
        if (totals.voidRecords > 0) {
            said << QCoreApplication::translate("ArchivePrint",
                                                "Not counted: %n void record(s), differences %1",
                                                nullptr, int(totals.voidRecords))
                        .arg(grouped(totals.voidDifferences));
        }
        for (int line = 0; line < said.size(); ++line) {
            // At the page's start side; the sentence takes its direction from its words.
            m_painter.setFont(line == 0 ? m_bold : m_font);
            m_painter.drawText(QRectF(0, m_y, m_page.width(), m_rowHeight),
                               textAlignment(false) | Qt::AlignVCenter,
                               digitsForPeople(said[line]));
            m_y += m_rowHeight;
            ++m_rowsOnPage;
        }
        footer();
        m_painter.end();
    }

private:
    // "5,000"; in Persian with the Arabic thousands separator.
    static QString grouped(qint64 number)
    {
        QString text = QLocale(QLocale::English).toString(number);
        if (persianInterface()) {
            text.replace(QLatin1Char(','), QChar(0x066C));
        }
        return digitsForPeople(text);
    }

    Qt::Alignment textAlignment(bool number) const
    {
        // A number at the column's end, text at its start, in the page's direction.
        if (number) {
            return m_rightToLeft ? Qt::AlignLeft : Qt::AlignRight;
        }
        return m_rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    }

    // Whether the page being laid out is one to draw.
    bool drawing() const { return m_onlyPage == 0 || m_pageNumber == m_onlyPage; }

    void paintRow(const QStringList &cells, const QFont &font)
    {
        if (!drawing()) {
            m_y += m_rowHeight;
            ++m_rowsOnPage;
            return;
        }
        m_painter.setFont(font);
        qreal x = 0;
        for (int c = 0; c < m_columns.size(); ++c) {
            const qreal width = m_widths[size_t(c)];
            const qreal left = m_rightToLeft ? m_page.width() - x - width : x;
            // Each cell one line; the identifier in its written order in either direction.
            QTextOption option(textAlignment(m_columns[c].number) | Qt::AlignVCenter);
            option.setWrapMode(QTextOption::NoWrap);
            option.setTextDirection(c == kIdentifierColumn || !m_rightToLeft ? Qt::LeftToRight
                                                                             : Qt::RightToLeft);
            m_painter.drawText(QRectF(left + m_padding, m_y, width - 2 * m_padding, m_rowHeight),
                               cells.value(c), option);
            x += width;
        }
        m_y += m_rowHeight;
        ++m_rowsOnPage;
    }

    void startPage()
    {
        ++m_pageNumber;
        m_rowsOnPage = 0;
        m_y = 0;
        if (!drawing()) {
            // The same rows as a drawn page: the headings' row is not one of the page's.
            return;
        }
        const Qt::Alignment start = textAlignment(false) | Qt::AlignVCenter;
        m_painter.setFont(m_title);
        const qreal titleHeight = QFontMetricsF(m_title, &m_device).height() * 1.4;
        m_painter.drawText(QRectF(0, 0, m_page.width(), titleHeight), start,
                           QCoreApplication::translate("ArchivePrint", "Ostra12 day report"));
        m_y += titleHeight;
        m_painter.setFont(m_font);
        m_painter.drawText(QRectF(0, m_y, m_page.width(), m_rowHeight), start, m_filter);
        m_y += m_rowHeight * 1.2;
        QStringList headings;
        for (const ReportColumn &column : m_columns) {
            headings << QCoreApplication::translate("ArchivePrint", column.heading);
        }
        paintRow(headings, m_bold);
        m_rowsOnPage = 0;
        m_painter.setPen(QPen(Qt::black, 0));
        m_painter.drawLine(QPointF(0, m_y), QPointF(m_page.width(), m_y));
    }

    void footer()
    {
        if (!drawing()) {
            return;
        }
        m_painter.setFont(m_font);
        QFont small = m_font;
        small.setPointSizeF(m_font.pointSizeF() * 0.8);
        m_painter.setFont(small);
        QTextOption centred(Qt::AlignHCenter | Qt::AlignVCenter);
        centred.setTextDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        m_painter.drawText(QRectF(0, m_page.height() - m_rowHeight, m_page.width(), m_rowHeight),
                           m_provenance, centred);
        m_painter.setFont(m_font);
        m_painter.drawText(
            QRectF(0, m_page.height() - 2 * m_rowHeight, m_page.width(), m_rowHeight),
            Qt::AlignHCenter | Qt::AlignVCenter,
            digitsForPeople(QCoreApplication::translate("ArchivePrint", "page %1 of %2")
                                .arg(m_pageNumber)
                                .arg(m_pages)));
    }

    void nextPage()
    {
        footer();
        if (m_onlyPage == 0) {
            static_cast<QPagedPaintDevice &>(m_device).newPage();
        }
        startPage();
    }

    QPaintDevice &m_device;
    QString m_filter;
    QString m_provenance; // the archive's seal and the program that printed it
    bool m_rightToLeft = false;
    QPainter m_painter;
    QRectF m_page;
    QFont m_font;
    QFont m_bold;
    QFont m_title;
    QList<ReportColumn> m_columns;
    std::vector<qreal> m_widths;
    qreal m_padding = 0;
    qreal m_rowHeight = 0;
    qreal m_y = 0;
    int m_rowsPerPage = 1;
    int m_rowsOnPage = 0;
    qint64 m_pages = 1;
    qint64 m_pageNumber = 0;
    qint64 m_onlyPage = 0;
};

// The seal and the program, as every page's foot says them; nothing when the archive cannot be
// read.
std::optional<QString> provenanceOf(ArchiveStore &archive)
{
    const std::optional<Seal> seal = archive.head();
    if (!seal) {
        return std::nullopt;
    }
    // The seal in Latin digits in either language, so that it can be typed into a check.
    QStringList provenance;
    if (!seal->isNull()) {
        provenance
            << QCoreApplication::translate("ArchivePrint", "Seal %1").arg(isolated(seal->text()));
    }
    const ProgramIdentity &program = programIdentity();
    provenance << QCoreApplication::translate("ArchivePrint", "Ostra12 %1, built %2, SHA-256 %3")
                      .arg(isolated(program.version), isolated(program.buildDate),
                           isolated(program.digest.isEmpty() ? QStringLiteral("-")
                                                             : program.shortDigest()));
    return provenance.join(QStringLiteral(" \u2014 "));
}

Outcome<void> unreadable(ArchiveStore &archive)
{
    return Outcome<void>::failed(
        QCoreApplication::translate("ArchivePrint", "cannot read the archive: %1")
            .arg(archive.problem()));
}

} // namespace

Outcome<void> printDayReport(ArchiveStore &archive, const ArchiveFilter &filter,
                             QPagedPaintDevice &device, const DayReportProgress &progress)
{
    // Counted first, so that every page can say how many there are; the totals by SQL.
    const std::optional<qint64> records = archive.count(filter);
    const auto totals = archive.totals(TotalsBy::Day, filter);
    const std::optional<QString> provenance = provenanceOf(archive);
    const std::optional<QHash<qint64, QString>> voided = archive.voided();
    if (!records || !totals || totals->empty() || !provenance || !voided) {
        return unreadable(archive);
    }
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    DayReportPainter painter(device, QRectF(QPointF(0, 0), page.size()), describeFilter(filter),
                             *records, *provenance);
    if (!painter.ok()) {
        return Outcome<void>::failed(
            QCoreApplication::translate("ArchivePrint", "the report could not be drawn"));
    }
    qint64 done = 0;
    bool stopped = false;
    const bool read = archive.forEach(filter, [&](const ArchiveEntry &entry) {
        if (stopped) {
            return; // the rest is read, not drawn
        }
        painter.add(entry, voided->contains(entry.id));
        if (progress && ++done % 64 == 0 && !progress(done, *records)) {
            stopped = true;
        }
    });
    painter.finish(totals->back());
    if (!read) {
        return unreadable(archive);
    }
    if (stopped) {
        return Outcome<void>::failed(
            QCoreApplication::translate("ArchivePrint", "the day report was stopped"));
    }
    return {};
}

Outcome<qint64> drawDayReportPage(ArchiveStore &archive, const ArchiveFilter &filter, qint64 page,
                                  QImage &image, int dotsPerInch)
{
    const std::optional<qint64> records = archive.count(filter);
    const auto totals = archive.totals(TotalsBy::Day, filter);
    const std::optional<QString> provenance = provenanceOf(archive);
    const std::optional<QHash<qint64, QString>> voided = archive.voided();
    if (!records || !totals || totals->empty() || !provenance || !voided) {
        return Outcome<qint64>::failed(unreadable(archive).problem);
    }
    // A4 with the printed page's margins, white, at the dots per inch asked for.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    image = QImage(layout.fullRectPixels(dotsPerInch).size(), QImage::Format_RGB32);
    const int dotsPerMetre = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    // Laid out as the whole report is, to know how many pages there are and which rows fall on
    // this one; only this one is drawn, and no row after it is read.
    DayReportPainter painter(image, layout.paintRectPixels(dotsPerInch), describeFilter(filter),
                             *records, *provenance, std::max<qint64>(page, 1));
    if (!painter.ok()) {
        return Outcome<qint64>::failed(
            QCoreApplication::translate("ArchivePrint", "the report could not be drawn"));
    }
    const bool read = archive.forEach(
        filter, [&](const ArchiveEntry &entry) { painter.add(entry, voided->contains(entry.id)); },
        painter.rowsThroughPage());
    painter.finish(totals->back());
    if (!read) {
        return Outcome<qint64>::failed(unreadable(archive).problem);
    }
    return Outcome<qint64>{painter.pages(), {}};
}

QString ticketVoidWarning(const QString &reason)
{
    return QCoreApplication::translate("ArchivePrint", "VOID: %1").arg(reason);
}

QString ticketUnverifiedWarning()
{
    return QCoreApplication::translate(
        "ArchivePrint", "NOT VERIFIED: this record no longer matches the archive's chain");
}

Outcome<void> ticketPdf(const ArchiveEntry &entry, bool copy, TicketPaper paper,
                        const QString &path, const QString &warning)
{
    OutputFile out(path);
    if (const Outcome<void> opened = out.open(); !opened) {
        return opened;
    }
    {
        QPdfWriter writer(out.device());
        writer.setTitle(QCoreApplication::translate("ArchivePrint", "Ticket %1").arg(entry.id));
        writer.setCreator(QStringLiteral("Ostra12"));
        printTicket(entry, copy, paper, writer, warning);
    }
    return out.commit();
}

Outcome<void> dayReportPdf(ArchiveStore &archive, const ArchiveFilter &filter, const QString &path,
                           const DayReportProgress &progress)
{
    OutputFile out(path);
    if (const Outcome<void> opened = out.open(); !opened) {
        return opened;
    }
    Outcome<void> drawn;
    {
        QPdfWriter writer(out.device());
        writer.setTitle(QCoreApplication::translate("ArchivePrint", "Day report"));
        writer.setCreator(QStringLiteral("Ostra12"));
        drawn = printDayReport(archive, filter, writer, progress);
    }
    if (!drawn) {
        out.cancel();
        return drawn;
    }
    return out.commit();
}

} // namespace ostra
