#include "ArchiveExport.h"

#include "ReportLines.h"

#include "OutputFile.h"

#include <QCoreApplication>
#include <QHash>

#include <memory>

namespace ostra {

const char kCsvHeader[] = "id,date,gregorian_date,first_reading,first_time,second_reading,"
                          "second_time,difference,code_a,code_b,identifier,received_at,source";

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

// A record for its CSV line, as one value that SQLite makes (reading each value through Qt costs
// more than writing the whole line): "id,block date,received (-1: imported),source id," and then
// the line's columns from the first reading to the identifier with the commas between them (the
// identifier last, joined as it is stored: printf's %s would end it at a NUL byte; it is quoted
// here when it must be).
constexpr char kCsvRow[] =
    "CAST(printf('%d,%d,%d,%d,,%d,%s,%d,%s,%d,%d,%d,', id, block_date, ifnull(received_at, -1), "
    "source_id, first_reading, first_time, second_reading, second_time, difference, code_a, "
    "code_b) || identifier AS BLOB)";
// Commas before the identifier: the four numbers', the empty column's, seven columns'.
constexpr int kCommasBeforeIdentifier = 12;

QString unreadable(RecordArchive &archive)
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
ExportOutcome finished(ExportOutcome outcome, bool read, RecordArchive &archive, Output &out)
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
ExportOutcome exportEach(RecordArchive &archive, const ArchiveFilter &filter, const QString &target,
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

ExportOutcome exportCsv(RecordArchive &archive, const ArchiveFilter &filter, const QString &target,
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
        sourceFields.insert(source.key(), csvField(source.value()) + "\r\n");
    }
    out.write(QByteArray("\xEF\xBB\xBF") + kCsvHeader + "\r\n");
    // Each line is made in the output's buffer: a million lines make every copy count.
    out.buffer().reserve((1 << 20) + 4096);
    const bool read = readUnlessStopped(outcome, [&] {
        return archive.forEachRow(filter, QLatin1String(kCsvRow), [&](const ArchiveRow &row) {
            ++outcome.records;
            const QByteArray made = row.value(0).toByteArray();
            // The four numbers in front, each ended by its comma.
            qint64 numbers[4] = {};
            qsizetype at = 0;
            for (qint64 &number : numbers) {
                const bool negative = at < made.size() && made[at] == '-';
                at += negative ? 1 : 0;
                while (at < made.size() && made[at] != ',') {
                    number = number * 10 + (made[at++] - '0');
                }
                number = negative ? -number : number;
                ++at;
            }
            qsizetype identifier = at;
            for (int comma = 4; comma < kCommasBeforeIdentifier; ++comma) {
                identifier = made.indexOf(',', identifier) + 1;
            }
            QByteArray &line = out.buffer();
            line.append(made.constData(), made.indexOf(',') + 1); // the id as SQLite wrote it
            line.append(datesText(numbers[1]));
            line.append(made.constData() + at, identifier - at);
            const QByteArrayView written(made.constData() + identifier, made.size() - identifier);
            if (needsQuotes(written) || startsLikeAFormula(written)) {
                line.append(csvField(QString::fromUtf8(written)));
            } else {
                line.append(written);
            }
            line.append(',');
            line.append(receivedAtText(numbers[2]));
            line.append(',');
            line.append(sourceFields.value(numbers[3], QByteArrayLiteral("\r\n")));
            out.wrote();
            tellProgress(progress, outcome.records);
        });
    });
    return finished(outcome, read, archive, out);
}

ExportOutcome exportReport(RecordArchive &archive, const ArchiveFilter &filter,
                           const QString &target, const ExportProgress &progress)
{
    return exportEach(
        archive, filter, target, QByteArray(), progress,
        [](const ArchiveEntry &e, qint64 number) { return e.reportLine(number) + kLineEnd; });
}

ExportOutcome exportTotals(RecordArchive &archive, TotalsBy by, const ArchiveFilter &filter,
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
                                                     : "code_b";
    const bool csv = !csvTarget.isEmpty();
    Output out(csv ? csvTarget : QStringLiteral("-"));
    if (csv) {
        out.write(QByteArray("\xEF\xBB\xBF") + group +
                  ",records,first_readings,second_readings,differences\r\n");
    } else {
        out.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                      .arg(QString::fromLatin1(group), -12)
                      .arg(QStringLiteral("records"), 10)
                      .arg(QStringLiteral("first"), 14)
                      .arg(QStringLiteral("second"), 14)
                      .arg(QStringLiteral("difference"), 14)
                      .toUtf8());
    }
    for (const ArchiveTotals &row : *rows) {
        const QString name = row.group.isEmpty() ? QStringLiteral("total") : row.group;
        if (csv) {
            out.write(csvField(name) + ',' + QByteArray::number(row.records) + ',' +
                      QByteArray::number(row.firstReadings) + ',' +
                      QByteArray::number(row.secondReadings) + ',' +
                      QByteArray::number(row.differences) + "\r\n");
        } else {
            out.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                          .arg(name, -12)
                          .arg(row.records, 10)
                          .arg(row.firstReadings, 14)
                          .arg(row.secondReadings, 14)
                          .arg(row.differences, 14)
                          .toUtf8());
        }
        ++outcome.records;
    }
    outcome.problem = out.finish();
    return outcome;
}

} // namespace ostra
