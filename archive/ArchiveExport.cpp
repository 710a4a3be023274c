#include "ArchiveExport.h"

#include "ReportLines.h"

#include "OutputFile.h"

#include <QCoreApplication>
#include <QHash>

#include <memory>

namespace ostra {

namespace {

// What a CSV column is made of.
enum class CsvPart
{
    Id,
    Dates,    // the block date and its Gregorian date
    Readings, // first reading to code B, as the store writes them
    Identifier,
    ReceivedAt,
    Source,
    Void, // the reason a record was voided; empty for a record in force
    Desk  // the desk that received it (at the centre, the first that sent it)
};

// The CSV's columns, in order, by their header names: the header is made from this list and each
// line by walking it, so that a column added here cannot shift the others.
struct CsvColumns
{
    const char *names;
    CsvPart part;
};
constexpr CsvColumns kCsvColumns[] = {
    {"id", CsvPart::Id},
    {"date,gregorian_date", CsvPart::Dates},
    {"first_reading,first_time,second_reading,second_time,difference,code_a,code_b",
     CsvPart::Readings},
    {"identifier", CsvPart::Identifier},
    {"received_at", CsvPart::ReceivedAt},
    {"source", CsvPart::Source},
    {"void", CsvPart::Void},
    {"desk", CsvPart::Desk},
};

} // namespace

QByteArray csvHeader()
{
    QByteArray header;
    for (const CsvColumns &column : kCsvColumns) {
        header += (header.isEmpty() ? "" : ",") + QByteArray(column.names);
    }
    return header;
}

namespace {

// An output of many small writes: gathered a mebibyte at a time, then handed on.
class Output
{
public:
    explicit Output(const QString &target) : m_file(target)
    {
        const Outcome<void> opened = m_file.open();
        m_ok = bool(opened);
        m_problem = opened.problem;
    }
    void write(const QByteArray &bytes)
    {
        m_buffer += bytes;
        wrote();
    }
    // For a line made in place: the buffer to append to, then wrote().
    QByteArray &buffer() { return m_buffer; }
    void wrote()
    {
        if (m_buffer.size() >= (1 << 20)) {
            flushBuffer();
        }
    }
    // Empty when everything reached its place.
    QString finish()
    {
        flushBuffer();
        if (m_ok) {
            const Outcome<void> committed = m_file.commit();
            m_ok = bool(committed);
            m_problem = committed.problem;
        }
        return m_problem;
    }
    // Nothing appears (a file that was there stays as it was).
    void abandon()
    {
        m_file.cancel();
        m_ok = false;
    }
    bool ok() const { return m_ok; }

private:
    void flushBuffer()
    {
        if (m_ok && !m_buffer.isEmpty() && !m_file.write(m_buffer)) {
            // The reason comes with the commit, which then leaves nothing behind.
            m_buffer.clear();
            const Outcome<void> committed = m_file.commit();
            m_ok = false;
            m_problem = committed.problem;
        }
        m_buffer.clear();
    }

    OutputFile m_file;
    QByteArray m_buffer;
    QString m_problem;
    bool m_ok = false;
};

QByteArray receivedAtText(qint64 ms)
{
    if (ms < 0) {
        return QByteArray();
    }
    // A transfer's records share their time: the last one made is made once.
    static qint64 lastMs = -1;
    static QByteArray lastText;
    if (ms != lastMs) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        // ISO 8601 with the offset written out, as a spreadsheet and a person both read it.
        lastText = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
        lastMs = ms;
    }
    return lastText;
}

// "1391/05/12,2012-08-02": the block date and its Gregorian date, made once a day.
QByteArray datesText(qint64 blockDate)
{
    static QHash<qint64, QByteArray> made;
    auto found = made.constFind(blockDate);
    if (found == made.constEnd()) {
        ArchiveEntry day;
        day.blockDate = blockDate;
        found = made.insert(blockDate,
                            day.blockDateText().toLatin1() + ',' + day.gregorianDate().toLatin1());
    }
    return *found;
}

QString unreadable(ArchiveStore &archive)
{
    return QCoreApplication::translate("ArchiveExport", "cannot read the archive: %1")
        .arg(archive.problem());
}

// How often an export says how far it has come (and may be stopped).
constexpr qint64 kProgressEvery = 10000;

// Thrown from inside the archive's read when the progress says stop.
struct Stopped
{
};

void tellProgress(const ExportProgress &progress, qint64 records)
{
    if (progress && records % kProgressEvery == 0 && !progress(records)) {
        throw Stopped{};
    }
}

// Reads through `read`, which may be stopped by the progress: then nothing is put in place.
template <typename Read> bool readUnlessStopped(ExportOutcome &outcome, Read read)
{
    try {
        return read();
    } catch (const Stopped &) {
        outcome.cancelled = true;
        return false;
    }
}

// An export that has gone through the archive: done when the output takes the last bytes; an
// archive that could not be read, or an export stopped, leaves no file behind.
ExportOutcome finished(ExportOutcome outcome, bool read, ArchiveStore &archive, Output &out)
{
    if (!read) {
        out.abandon();
    }
    outcome.problem =
        read ? out.finish()
        : outcome.cancelled
            ? QCoreApplication::translate("ArchiveExport", "stopped; nothing was written")
            : unreadable(archive);
    return outcome;
}

template <typename Line>
ExportOutcome exportEach(ArchiveStore &archive, const ArchiveFilter &filter, const QString &target,
                         const QByteArray &start, const ExportProgress &progress, Line line)
{
    ExportOutcome outcome;
    Output out(target);
    if (!out.ok()) {
        outcome.problem = out.finish();
        return outcome;
    }
    out.write(start);
    const bool read = readUnlessStopped(outcome, [&] {
        return archive.forEach(filter, [&](const ArchiveEntry &entry) {
            ++outcome.records;
            out.write(line(entry, outcome.records));
            tellProgress(progress, outcome.records);
        });
    });
    return finished(outcome, read, archive, out);
}

// RFC 4180 quotes a field that holds a comma, a quote or a line break.
bool needsQuotes(QByteArrayView field)
{
    return field.contains(',') || field.contains('"') || field.contains('\r') ||
           field.contains('\n');
}

// A spreadsheet takes a cell that begins with one of these for a formula, and may run it.
bool startsLikeAFormula(QByteArrayView field)
{
    return !field.isEmpty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' ||
                                field[0] == '@' || field[0] == '\t' || field[0] == '\r');
}

} // namespace

QByteArray csvField(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    if (startsLikeAFormula(bytes)) {
        // What spreadsheet programs advise: a leading apostrophe makes the cell text.
        bytes.prepend('\'');
    }
    if (needsQuotes(bytes)) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

ExportOutcome exportCsv(ArchiveStore &archive, const ArchiveFilter &filter, const QString &target,
                        const ExportProgress &progress)
{
    ExportOutcome outcome;
    Output out(target);
    if (!out.ok()) {
        outcome.problem = out.finish();
        return outcome;
    }
    const std::optional<QHash<qint64, QString>> sources = archive.sourceNames();
    if (!sources) {
        outcome.problem = unreadable(archive);
        return outcome;
    }
    QHash<qint64, QByteArray> sourceFields;
    for (auto source = sources->cbegin(); source != sources->cend(); ++source) {
        sourceFields.insert(source.key(), csvField(source.value()));
    }
    const std::optional<QHash<qint64, QString>> voided = archive.voided();
    if (!voided) {
        outcome.problem = unreadable(archive);
        return outcome;
    }
    QHash<qint64, QByteArray> voidFields;
    for (auto reason = voided->cbegin(); reason != voided->cend(); ++reason) {
        voidFields.insert(reason.key(), csvField(reason.value()));
    }
    out.write(QByteArray("\xEF\xBB\xBF") + csvHeader() + "\r\n");
    // Most rows are of the desk before them: its field is made once for them.
    QByteArray lastDesk;
    QByteArray deskField = csvField(QString());
    // Each line is made in the output's buffer: a million lines make every copy count.
    out.buffer().reserve((1 << 20) + 4096);
    const bool read = readUnlessStopped(outcome, [&] {
        return archive.forEachExportRow(filter, [&](const ExportRow &row) {
            ++outcome.records;
            QByteArray &line = out.buffer();
            bool first = true;
            for (const CsvColumns &column : kCsvColumns) {
                if (!first) {
                    line.append(',');
                }
                first = false;
                switch (column.part) {
                case CsvPart::Id:
                    appendDecimal(line, row.id);
                    break;
                case CsvPart::Dates:
                    line.append(datesText(row.blockDate));
                    break;
                case CsvPart::Readings:
                    line.append(row.readings);
                    break;
                case CsvPart::Identifier:
                    if (needsQuotes(row.identifier) || startsLikeAFormula(row.identifier)) {
                        line.append(csvField(QString::fromUtf8(row.identifier)));
                    } else {
                        line.append(row.identifier);
                    }
                    break;
                case CsvPart::ReceivedAt:
                    line.append(receivedAtText(row.receivedAtMs));
                    break;
                case CsvPart::Source:
                    line.append(sourceFields.value(row.sourceId));
                    break;
                case CsvPart::Void:
                    if (!voidFields.isEmpty()) {
                        line.append(voidFields.value(row.id));
                    }
                    break;
                case CsvPart::Desk:
                    if (row.desk != lastDesk) {
                        lastDesk = row.desk.toByteArray();
                        deskField = csvField(QString::fromUtf8(row.desk));
                    }
                    line.append(deskField);
                    break;
                }
            }
            line.append("\r\n");
            out.wrote();
            tellProgress(progress, outcome.records);
        });
    });
    return finished(outcome, read, archive, out);
}

ExportOutcome exportReport(ArchiveStore &archive, const ArchiveFilter &filter,
                           const QString &target, const ExportProgress &progress)
{
    return exportEach(
        archive, filter, target, QByteArray(), progress,
        [](const ArchiveEntry &e, qint64 number) { return e.reportLine(number) + kLineEnd; });
}

ExportOutcome exportTotals(ArchiveStore &archive, TotalsBy by, const ArchiveFilter &filter,
                           const QString &csvTarget)
{
    ExportOutcome outcome;
    const std::optional<std::vector<ArchiveTotals>> rows = archive.totals(by, filter);
    if (!rows) {
        outcome.problem = unreadable(archive);
        return outcome;
    }
    const char *group = by == TotalsBy::Day          ? "day"
                        : by == TotalsBy::Identifier ? "identifier"
                        : by == TotalsBy::CodeA      ? "code_a"
                        : by == TotalsBy::CodeB      ? "code_b"
                                                     : "desk";
    const bool csv = !csvTarget.isEmpty();
    Output out(csv ? csvTarget : QStringLiteral("-"));
    if (csv) {
        out.write(QByteArray("\xEF\xBB\xBF") + group +
                  ",records,first_readings,second_readings,differences,void_records,"
                  "void_differences\r\n");
    } else {
        out.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                      .arg(QString::fromLatin1(group), -12)
                      .arg(QStringLiteral("records"), 10)
                      .arg(QStringLiteral("first"), 14)
                      .arg(QStringLiteral("second"), 14)
                      .arg(QStringLiteral("difference"), 14)
                      .arg(QStringLiteral("void"), 6)
                      .arg(QStringLiteral("void diff."), 14)
                      .toUtf8());
    }
    for (const ArchiveTotals &row : *rows) {
        const QString name = row.group.isEmpty() ? QStringLiteral("total") : row.group;
        if (csv) {
            out.write(csvField(name) + ',' + QByteArray::number(row.records) + ',' +
                      QByteArray::number(row.firstReadings) + ',' +
                      QByteArray::number(row.secondReadings) + ',' +
                      QByteArray::number(row.differences) + ',' +
                      QByteArray::number(row.voidRecords) + ',' +
                      QByteArray::number(row.voidDifferences) + "\r\n");
        } else {
            out.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                          .arg(name, -12)
                          .arg(row.records, 10)
                          .arg(row.firstReadings, 14)
                          .arg(row.secondReadings, 14)
                          .arg(row.differences, 14)
                          .arg(row.voidRecords, 6)
                          .arg(row.voidDifferences, 14)
                          .toUtf8());
        }
        ++outcome.records;
    }
    outcome.problem = out.finish();
    return outcome;
}

} // namespace ostra
