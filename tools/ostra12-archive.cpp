// ostra12-archive: the archive of every record from the command line: import captures and saved
// reports, export as CSV or as a saved report, totals by day, identifier or code, a record's
// ticket and a day report as PDFs.
//
//   ostra12-archive [--archive FILE] import FILE...
//   ostra12-archive [--archive FILE] export [filters] [--csv FILE|-] [--report FILE|-]
//   ostra12-archive [--archive FILE] totals --by day|identifier|code-a|code-b|desk [filters]
//                                           [--csv FILE|-]
//   ostra12-archive [--archive FILE] ticket ID --pdf FILE [--roll]
//   ostra12-archive [--archive FILE] day-report [filters] --pdf FILE
//   ostra12-archive [--archive FILE] verify [--seal SEQ:HEX]...
//   ostra12-archive [--archive FILE] show ID
//   ostra12-archive [--archive FILE] events [--from TIME] [--to TIME]
//   ostra12-archive [--archive FILE] void ID --reason TEXT
//   ostra12-archive --archive CONNECTION central init [--print]
//   ostra12-archive [--archive FILE] central push CONNECTION [--desk NAME]
//   ostra12-archive --archive CONNECTION export|totals ...   (CONNECTION: postgresql://… or
//                                                             host=… dbname=…)
//   ostra12-archive --version
//
// filters: [--from DATE] [--to DATE] [--identifier TEXT] [--code-a N] [--code-b N] [--desk NAME]
//
// Exit status: 0 done, 1 the archive or an output could not be used (verify: the chain does not
// hold), 2 a bad command line or an input that cannot be read.
//
// The commands that draw pages (ticket, day-report) need Qt's GUI library and the forty it
// brings, which take longer to load than most commands take to run: ostra12-archive is built
// without them and hands those two commands, command line and all, to ostra12-archive-pages
// beside it, the same program built with them.

#include "ArchiveChain.h"
#include "ArchiveExport.h"
#include "ArchiveImport.h"
#include "ArchiveTexts.h"
#ifdef OSTRA12_ARCHIVE_DRAWS_PAGES
#include "ArchivePrint.h"
#else
#include "HandOver.h"
#endif
#include "CentralArchive.h"
#include "CentralSender.h"
#include "Language.h"
#include "PortSettingsStore.h"
#include "ProgramIdentity.h"
#include "ReceivePath.h"
#include "RecordArchive.h"
#include "Windows1256.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#ifdef OSTRA12_ARCHIVE_DRAWS_PAGES
#include <QGuiApplication>
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

using namespace ostra;

namespace {

// The tool's texts, translated with the program's.
struct ArchiveTool
{
    // Gives this struct a static tr() whose texts stand under the context "ArchiveTool", so the
    // free functions below can translate without being QObjects.
    Q_DECLARE_TR_FUNCTIONS(ArchiveTool)
};

// The order of the values counts: runImport keeps the greatest status it has met, so kBadUse
// outweighs kArchiveFailed and both outweigh kDone.
constexpr int kDone = 0;
constexpr int kArchiveFailed = 1;
constexpr int kBadUse = 2;

// Messages go to standard error, which leaves standard output to the data: "export --csv -" can be
// piped on while a problem is still seen. The text is an argument of the format, not the format
// itself, so a percent sign in a path does no harm.
void say(const QString &text)
{
    std::fprintf(stderr, "ostra12-archive: %s\n", qPrintable(text));
}

// Says how far a long job has come, at most once a second, on one line of standard error.
class Progress
{
public:
    // The clock starts with the object, so it has to be made right before the work it reports on.
    // The seconds in update() count from here.
    explicit Progress(QString what) : m_what(std::move(what)) { m_clock.start(); }
    ~Progress()
    {
        // The counts are written over one another without a line end, so the last one is closed
        // here. A job that ended before anything was shown leaves no empty line behind.
        if (m_shown) {
            std::fputs("\n", stderr);
        }
    }
    void update(qint64 done)
    {
        // The next count is due one second later than the number already shown: with m_shown at 2
        // it waits until 3000 ms after the start. A job shorter than one second therefore prints
        // nothing, and calling this for every record costs little more than reading a clock.
        if (m_clock.elapsed() < 1000 * (m_shown + 1)) {
            return;
        }
        ++m_shown;
        // The carriage return takes the cursor back to the start of the line, so the new count
        // covers the old one instead of scrolling the terminal.
        std::fprintf(stderr, "\r%s: %lld records…", qPrintable(m_what),
                     static_cast<long long>(done));
        // No line end follows the count, so it is pushed out explicitly rather than left to the
        // stream's buffering.
        std::fflush(stderr);
    }

private:
    QString m_what;
    QElapsedTimer m_clock;
    // How many counts have been written. It sets the time of the next one and tells the destructor
    // whether a line is still open.
    int m_shown = 0;
};

// A line of a file shown on a terminal: control characters as \xNN, so that a file cannot move
// the cursor, clear the screen or retitle the window.
QByteArray shownSafely(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The C0 controls, DEL and the C1 controls, the last because some terminals obey them as
        // they do escape sequences. The test looks at UTF-16 units, and surrogates lie far outside
        // these ranges, so characters beyond the basic plane pass unchanged.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)) {
            // Two hexadecimal digits, padded with a zero: an escape (0x1b) becomes \x1b and a tab
            // (0x09) becomes \x09.
            shown += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown.toUtf8();
}

// For bytes as a file or the line gave them, in Windows-1256: they are decoded first and then go
// through the overload above. The length is passed along, so a zero byte in the middle does not
// end the text and comes out as \x00.
QByteArray shownSafely(const QByteArray &line)
{
    return shownSafely(fromWindows1256(std::string_view(line.constData(), size_t(line.size()))));
}

// Imports one file and prints what became of it. Failures are told on standard error through
// say(); the counts and the remarks about rejected blocks, a cut transfer and lines left out go to
// standard output and leave the status at kDone. runImport combines the statuses of the files.
int importOne(ArchiveStore &archive, const QString &path)
{
    Progress progress(ArchiveTool::tr("importing %1").arg(QFileInfo(path).fileName()));
    const ImportOutcome outcome = importFile(archive, path, [&](qint64, qint64, qint64 records) {
        progress.update(records);
        return true;
    });
    switch (outcome.failure) {
    case ImportOutcome::Failure::CannotRead:
        // An input that cannot be read is the command line's trouble, not the archive's, so it has
        // its own status and runImport goes on to the next file.
        say(ArchiveTool::tr("cannot read %1: %2").arg(path, outcome.problem));
        return kBadUse;
    case ImportOutcome::Failure::ArchiveFailed:
        say(ArchiveTool::tr("cannot write the archive %1: %2")
                .arg(archive.path(), outcome.problem));
        return kArchiveFailed;
    case ImportOutcome::Failure::NoRecords:
        say(ArchiveTool::tr("no records found in %1: it is neither a capture nor a saved report")
                .arg(path));
        return kArchiveFailed;
    // Neither case returns here: what was imported up to this point is counted and printed below.
    case ImportOutcome::Failure::Stopped:
    case ImportOutcome::Failure::None:
        break;
    }
    // The new records are worked out from the other two counts: 120 records with 20 already
    // archived print as 120 records, 100 new, 20 already archived. A file imported a second time
    // can thus show 0 new and still end with kDone.
    std::printf(
        "%s\n",
        qPrintable((outcome.report ? ArchiveTool::tr("%1 (a saved report): %2 records, %3 new, %4 "
                                                     "already archived")
                                   : ArchiveTool::tr("%1 (a capture of the line): %2 records, %3 "
                                                     "new, %4 already archived"))
                       .arg(path)
                       .arg(outcome.records)
                       .arg(outcome.records - outcome.alreadyThere)
                       .arg(outcome.alreadyThere)));
    const ReceiveCounters &counters = outcome.blocks;
    // Blocks exist only in a capture of the line. A saved report is read line by line, and what
    // was left out of it is told further down.
    if (!outcome.report && counters.rejected() > 0) {
        QStringList reasons;
        // Walks the verdicts by number, which relies on their values running from 0 to
        // kBlockVerdictCount - 1 without gaps. Decoded is passed over because it is no rejection,
        // and verdicts that did not occur are left out of the list in brackets.
        for (std::size_t v = 0; v < kBlockVerdictCount; ++v) {
            const auto verdict = BlockVerdict(v);
            if (verdict != BlockVerdict::Decoded && counters.of(verdict) != 0) {
                reasons << QStringLiteral("%1 %2")
                               .arg(counters.of(verdict))
                               .arg(QString::fromLatin1(rejectionReason(verdict)));
            }
        }
        std::printf("%s\n", qPrintable(ArchiveTool::tr("%1: blocks rejected: %2 (%3)")
                                           .arg(path)
                                           .arg(counters.rejected())
                                           .arg(reasons.join(QLatin1String(", ")))));
    }
    // The bytes counted are those after a START that no END followed. This is told as a remark and
    // does not turn the import into a failure.
    if (outcome.lastTransferCut) {
        std::printf("%s\n",
                    qPrintable(ArchiveTool::tr("%1: the last transfer was cut short (%2 bytes "
                                               "after START, no END); its records are not in "
                                               "the file")
                                   .arg(path)
                                   .arg(outcome.bytesOfCutTransfer)));
    }
    // The text of these lines comes straight from the file, so it is printed through shownSafely.
    // The number is the line's own place in the file, for finding it there.
    for (const auto &[number, line] : outcome.notRecordsShown) {
        std::printf("%s\n", qPrintable(ArchiveTool::tr("%1: line %2 is not a record and was "
                                                       "not imported: %3")
                                           .arg(path)
                                           .arg(number)
                                           .arg(QString::fromUtf8(shownSafely(line)))));
    }
    // Only some of the lines left out are kept with their text; the rest are told as a number.
    // With 12 left out and 5 shown, this says 7 more. The test also keeps the difference from
    // being zero or wrapping below it.
    if (outcome.notRecords > outcome.notRecordsShown.size()) {
        std::printf("%s\n",
                    qPrintable(ArchiveTool::tr("%1: %2 more lines that are not records "
                                               "were not imported")
                                   .arg(path)
                                   .arg(outcome.notRecords - outcome.notRecordsShown.size())));
    }
    return kDone;
}

// The filter options that export, totals and day-report have in common. A command makes one of
// these, calls addTo() before parseCommand and read() after it, with the same parser. The
// descriptions are translated when the object is made, so it has to be made after main has applied
// the language.
struct FilterOptions
{
    QCommandLineOption from{QStringLiteral("from"),
                            ArchiveTool::tr("Block dates from DATE on (as the report writes them: "
                                            "1391/05/12)."),
                            QStringLiteral("DATE")};
    QCommandLineOption to{QStringLiteral("to"), ArchiveTool::tr("Block dates up to DATE."),
                          QStringLiteral("DATE")};
    // A part of the identifier is enough here, whereas the two codes below must match exactly.
    QCommandLineOption identifier{QStringLiteral("identifier"),
                                  ArchiveTool::tr("Identifiers holding TEXT."),
                                  QStringLiteral("TEXT")};
    QCommandLineOption codeA{QStringLiteral("code-a"), ArchiveTool::tr("Code A equal to N."),
                             QStringLiteral("N")};
    QCommandLineOption codeB{QStringLiteral("code-b"), ArchiveTool::tr("Code B equal to N."),
                             QStringLiteral("N")};
    QCommandLineOption desk{QStringLiteral("desk"),
                            ArchiveTool::tr("The records of desk NAME (at the central archive)."),
                            QStringLiteral("NAME")};

    void addTo(QCommandLineParser &parser) const
    {
        // The parser takes copies, and read() later finds the values again by the options' names.
        // An option added to this struct has to be named here too, or parsing refuses it as
        // unknown.
        parser.addOptions({from, to, identifier, codeA, codeB, desk});
    }
    // The filter, or what is wrong with the options.
    Outcome<ArchiveFilter> read(const QCommandLineParser &parser) const
    {
        ArchiveFilter filter;
        // Both dates go through one loop, each option paired with the field it fills, so they
        // share the check and the message. A date not given leaves its field empty.
        for (const auto &[option, field] :
             {std::pair{&from, &filter.from}, std::pair{&to, &filter.to}}) {
            if (parser.isSet(*option)) {
                *field = parseBlockDate(parser.value(*option));
                // The first date that cannot be read ends the work with a message naming its
                // option, so a mistyped date cannot quietly widen the filter to all days.
                if (!*field) {
                    return Outcome<ArchiveFilter>::failed(
                        ArchiveTool::tr("--%1 takes a date as the report writes it, such as "
                                        "1391/05/12, not \"%2\"")
                            .arg(option->names().constFirst(), parser.value(*option)));
                }
            }
        }
        // These two texts are taken as given, without a check. An option left out gives an empty
        // text.
        filter.identifierPart = parser.value(identifier);
        filter.desk = parser.value(desk);
        for (const auto &[option, field] :
             {std::pair{&codeA, &filter.codeA}, std::pair{&codeB, &filter.codeB}}) {
            if (parser.isSet(*option)) {
                bool number = false;
                const int code = parser.value(*option).toInt(&number);
                // A code is a number that fits one byte. "255" is taken; "256", "-1" and "12a" are
                // refused, the last because toInt() clears the flag for anything that is not
                // wholly a decimal number.
                if (!number || code < 0 || code > 255) {
                    return Outcome<ArchiveFilter>::failed(
                        ArchiveTool::tr("--%1 takes a code from 0 to 255, not \"%2\"")
                            .arg(option->names().constFirst(), parser.value(*option)));
                }
                *field = code;
            }
        }
        // The empty second part is the problem text: there is none, so callers testing the outcome
        // see a success.
        return {filter, {}};
    }
};

// Parses a command's own options; the exit status when it is to end here.
std::optional<int> parseCommand(QCommandLineParser &parser, const QStringList &arguments,
                                const QString &command)
{
    // The help option is made by hand instead of with addHelpOption(), and parse() is used instead
    // of process(), because process() would print Qt's own text and end the program before the
    // usage line could be put right.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  ArchiveTool::tr("Show this text."));
    parser.addOption(help);
    // Fails for an unknown option or one whose value is missing, so the caller must have added all
    // its own options by now. Positional arguments are not judged here: each command counts its
    // own.
    if (!parser.parse(arguments)) {
        say(parser.errorText());
        return kBadUse;
    }
    if (parser.isSet(help)) {
        // The usage line (Qt's own words, in the interface's language) names the whole command.
        QString text = parser.helpText();
        // The first argument is the program's name, which main puts in front of the command's
        // arguments. Where the usage says "ostra12-archive [options]", it comes out as
        // "ostra12-archive [--archive FILE] export [options]". Only the first place is changed,
        // and if the name is not found the text stays as Qt wrote it.
        const qsizetype name = text.indexOf(arguments.constFirst());
        if (name >= 0) {
            text.replace(name, arguments.constFirst().size(),
                         QStringLiteral("ostra12-archive [--archive FILE] ") + command);
        }
        // Help that was asked for is a result, so it goes to standard output and ends with status
        // 0, unlike the error above.
        std::fputs(qPrintable(text), stdout);
        return kDone;
    }
    // No status means the options were understood and the command goes on, reading its values from
    // the same parser.
    return std::nullopt;
}

bool openArchive(ArchiveStore &archive, ArchiveAccess access)
{
    // Null for the central archive, which has no busy timeout and no damaged file kept aside in
    // this code. What follows in the two tests concerns only an archive in a local file.
    auto *local = dynamic_cast<RecordArchive *>(&archive);
    // A tool may wait for a window's or another import's transaction: it has no operator's
    // window to keep moving.
    if (local != nullptr) {
        // Set before open(), so that opening the archive has the long wait as well as the work
        // after it.
        local->setBusyTimeout(60000);
    }
    if (!archive.open(access)) {
        // The reason is told here, so callers only return kArchiveFailed and need no message of
        // their own.
        say(ArchiveTool::tr("cannot open the archive %1: %2")
                .arg(archive.path(), archive.problem()));
        return false;
    }
    // A replaced archive is told but is no failure: the command goes on with the new one. Without
    // this message a reader could take its lack of records for the truth.
    if (local != nullptr && !local->keptAside().isEmpty()) {
        say(ArchiveTool::tr(
                "the archive was damaged; it was kept aside as %1 and a new one started")
                .arg(local->keptAside()));
    }
    return true;
}

// Notes in the archive's events what a command that only reads it did (an export, a day report,
// a check), once it is done, as the window does.
// `done` says what was done, for the message when the note cannot be made. The central archive
// keeps the desks' chains, not the office's.
int noteDone(ArchiveStore &archive, const QString &kind, const QString &detail, const QString &done,
             int status = kDone)
{
    // Only a local archive notes what was done to it; for the central one the status handed in
    // goes back unchanged.
    auto *local = dynamic_cast<RecordArchive *>(&archive);
    if (local == nullptr) {
        return status;
    }
    // The same connection, opened again to write: the last one to close folds the archive's
    // write-ahead log into it, as a reading alone would leave it.
    RecordArchive &writer = *local;
    // The event carries no record's number, since an export or a check concerns the archive as a
    // whole.
    ArchiveEvent event;
    event.kind = kind;
    event.detail = detail;
    // The event is tried only when opening for writing worked; either failure leads to the same
    // handling. The archive stays open for writing afterwards, so a caller that goes on reads
    // through this opening.
    if (!writer.open(ArchiveAccess::Use) || !writer.addEvent(event)) {
        // An archive that may only be read (a backup on read-only media) is still read; that
        // nothing could be noted in it is said, and is no failure of what was asked.
        if (writer.eventRefusedAsReadOnly()) {
            say(ArchiveTool::tr("%1; the archive may only be read, so it was not noted in its "
                                "events")
                    .arg(done));
            // The caller's own status is handed on, not kDone: a check that found the chain broken
            // still ends with 1 when its archive is on read-only media.
            return status;
        }
        say(ArchiveTool::tr("%1, but the archive could not note it: %2")
                .arg(done, writer.problem()));
        // Takes the place of the status handed in: the work was done, as the message says, but an
        // archive that should have kept a trace of it has none.
        return kArchiveFailed;
    }
    return status;
}

// Imports the files one after another into one opened archive. The command line is checked in full
// before the archive is opened, an order the other commands keep as well, so a mistyped command
// does not touch the archive.
int runImport(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Imports raw captures of the line and saved reports into the archive. Each record is "
        "stored once; lines of a report that are not records (typed notes) are named and left "
        "out."));
    parser.addPositionalArgument(QStringLiteral("FILE"), ArchiveTool::tr("A capture or a report."),
                                 ArchiveTool::tr("FILE..."));
    // A value means the command is over: help was shown (0) or the options were not understood
    // (2). The word given here is only used in the usage line.
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("import"))) {
        return *status;
    }
    // The parser does not insist on positional arguments, so an empty list is caught here instead
    // of ending as an import of nothing with status 0.
    if (parser.positionalArguments().isEmpty()) {
        say(ArchiveTool::tr("import: name at least one file"));
        return kBadUse;
    }
    if (!openArchive(archive, ArchiveAccess::Keep)) {
        return kArchiveFailed;
    }
    // The worst result so far. When the first of three files cannot be read and the other two
    // import well, the statuses 2, 0 and 0 end as 2, and a script calling this learns that
    // something was left out.
    int status = kDone;
    for (const QString &file : parser.positionalArguments()) {
        const int one = importOne(archive, file);
        status = std::max(status, one);
        if (one == kArchiveFailed) {
            break;
        }
    }
    return status;
}

// Writes a CSV, a report or both from one filter. Each output is written and noted in the
// archive's events before the next is begun.
int runExport(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Writes the archived records the filters take, in block-date order, then in order of "
        "arrival: as CSV (UTF-8 with a byte-order mark, CR LF) and/or as a saved report "
        "(Windows-1256, CR LF, numbered from 00001)."));
    FilterOptions filters;
    filters.addTo(parser);
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 ArchiveTool::tr("Write CSV to FILE (- for "
                                                 "standard output)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    ArchiveTool::tr("Write a saved report to FILE (- for standard "
                                                    "output)."),
                                    QStringLiteral("FILE"));
    parser.addOptions({csv, report});
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("export"))) {
        return *status;
    }
    const Outcome<ArchiveFilter> filter = filters.read(parser);
    // Three things make the command unusable: a bad filter, a stray argument and no output named.
    // They are tested together, and the message below tells them apart.
    if (!filter || !parser.positionalArguments().isEmpty() ||
        (!parser.isSet(csv) && !parser.isSet(report))) {
        // The message is chosen in the order of the tests, so the most telling one wins: "export
        // may.csv" is answered with the unexpected "may.csv", not with the missing --csv.
        say(!filter ? filter.problem
            : parser.positionalArguments().isEmpty()
                ? ArchiveTool::tr("export: say --csv FILE, --report FILE or both")
                : ArchiveTool::tr("export: unexpected \"%1\"")
                      .arg(parser.positionalArguments().constFirst()));
        return kBadUse;
    }
    // Reading is enough for the export itself; noteDone opens the archive again for writing when
    // there is something to note.
    if (!openArchive(archive, ArchiveAccess::Read)) {
        return kArchiveFailed;
    }
    // One object serves both outputs, so its clock runs on from the CSV into the report.
    Progress progress(ArchiveTool::tr("exporting"));
    // Pairs each option with the function that writes it, CSV first. The list holds pairs of one
    // type, so exportCsv and exportReport have to keep the same signature.
    for (const auto &[option, write] :
         {std::pair{&csv, &exportCsv}, std::pair{&report, &exportReport}}) {
        if (!parser.isSet(*option)) {
            continue;
        }
        const ExportOutcome outcome =
            write(archive, *filter, parser.value(*option), [&](qint64 done) {
                progress.update(done);
                return true;
            });
        // A failure ends the command at once. If the CSV was written before the report failed, its
        // file stays and its event is already in the archive.
        if (!outcome.problem.isEmpty()) {
            say(outcome.problem);
            return kArchiveFailed;
        }
        const bool isCsv = option == &csv;
        // A relative path would mean nothing to someone reading the events later, so the full path
        // is noted, and "-" is put into words.
        const QString target = parser.value(*option) == QLatin1String("-")
                                   ? QStringLiteral("standard output")
                                   : QFileInfo(parser.value(*option)).absoluteFilePath();
        // The event's kind and detail are left untranslated, so the archive's events read the same
        // whatever the interface language was. The filter and the target go in through one arg()
        // call, so a percent sign in the filter's text is not taken as the place for the target.
        if (noteDone(archive, QStringLiteral("export"),
                     QStringLiteral("%1: %2 records (%3) to %4")
                         .arg(isCsv ? QStringLiteral("CSV") : QStringLiteral("report"))
                         .arg(outcome.records)
                         .arg(describeFilter(*filter), target),
                     ArchiveTool::tr("the export was written")) != kDone) {
            return kArchiveFailed;
        }
    }
    return kDone;
}

// Prints or writes the grouped sums. It only reads and, unlike export, leaves no event in the
// archive.
int runTotals(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "One row per day, identifier, code A or code B with the number of records and the sums "
        "of the first readings, the second readings and the differences; last the grand "
        "totals."));
    FilterOptions filters;
    filters.addTo(parser);
    const QCommandLineOption by(
        QStringLiteral("by"), ArchiveTool::tr("Group by day, identifier, code-a, code-b or desk."),
        QStringLiteral("GROUP"));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 ArchiveTool::tr("Write CSV to FILE (- for standard output) "
                                                 "instead of a table."),
                                 QStringLiteral("FILE"));
    parser.addOptions({by, csv});
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("totals"))) {
        return *status;
    }
    // Both the translation of the --by word and the list of the words allowed. A new grouping
    // needs an entry here and its word in the three texts that name the choices.
    const QMap<QString, TotalsBy> groups = {{QStringLiteral("day"), TotalsBy::Day},
                                            {QStringLiteral("identifier"), TotalsBy::Identifier},
                                            {QStringLiteral("code-a"), TotalsBy::CodeA},
                                            {QStringLiteral("code-b"), TotalsBy::CodeB},
                                            {QStringLiteral("desk"), TotalsBy::Desk}};
    const Outcome<ArchiveFilter> filter = filters.read(parser);
    if (!filter) {
        say(filter.problem);
        return kBadUse;
    }
    if (!parser.isSet(by)) {
        say(ArchiveTool::tr("totals: say --by day, identifier, code-a, code-b or desk"));
        return kBadUse;
    }
    // This test has to come before groups.value(): for an unknown word QMap would hand back a
    // default value, and the totals would be grouped by something nobody asked for.
    if (!groups.contains(parser.value(by))) {
        say(ArchiveTool::tr("totals: --by takes day, identifier, code-a, code-b or desk"));
        return kBadUse;
    }
    if (!openArchive(archive, ArchiveAccess::Read)) {
        return kArchiveFailed;
    }
    // Without --csv an empty name is passed, which asks for the table; "-" is a name like any
    // other here and stands for CSV on standard output.
    const ExportOutcome outcome = exportTotals(archive, groups.value(parser.value(by)), *filter,
                                               parser.isSet(csv) ? parser.value(csv) : QString());
    if (!outcome.problem.isEmpty()) {
        say(outcome.problem);
        return kArchiveFailed;
    }
    return kDone;
}

#ifdef OSTRA12_ARCHIVE_DRAWS_PAGES
// Writes one ticket in a fixed order: read everything about the record, write the PDF, count the
// print, then note the event. The count is what turns the next ticket into a copy, so a file whose
// print was not counted is taken away again.
int runTicket(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Writes the ticket of record ID (the id column of the CSV) as a PDF: both readings with "
        "their times, the difference, the codes, the identifier, the block date in both "
        "calendars, when and where it was received. A ticket printed before says \"Copy\"."));
    parser.addPositionalArgument(QStringLiteral("ID"), ArchiveTool::tr("The record."));
    const QCommandLineOption pdf(QStringLiteral("pdf"), ArchiveTool::tr("The PDF file to write."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption roll(QStringLiteral("roll"),
                                  ArchiveTool::tr("An 80 mm roll instead of an A6 page."));
    parser.addOptions({pdf, roll});
    // "-1" would be read as an option named 1.
    for (const QString &argument : arguments.mid(1)) {
        // Looks at the raw arguments before the parser does, leaving out the program's name. "-1"
        // is a number and begins with a minus, so it is refused with a fitting message; "--pdf"
        // and "-h" are not numbers and pass on to the parser.
        bool negative = false;
        argument.toLongLong(&negative);
        if (negative && argument.startsWith(QLatin1Char('-'))) {
            say(ArchiveTool::tr("ticket: \"%1\" is not a record number").arg(argument));
            return kBadUse;
        }
    }
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("ticket"))) {
        return *status;
    }
    bool number = false;
    // value(0) gives an empty text when there is no argument, which leaves number false instead of
    // reading past the end of the list.
    const qint64 id = parser.positionalArguments().value(0).toLongLong(&number);
    // Only a single argument is judged here, so the message can quote it. None or several of them
    // fall through to the general message below.
    if (parser.positionalArguments().size() == 1 && (!number || id <= 0)) {
        say(ArchiveTool::tr("ticket: \"%1\" is not a record number")
                .arg(parser.positionalArguments().constFirst()));
        return kBadUse;
    }
    if (parser.positionalArguments().size() != 1 || !parser.isSet(pdf)) {
        say(ArchiveTool::tr("ticket: say which record and where: ticket ID --pdf FILE"));
        return kBadUse;
    }
    // Opened for use, not only for reading, because the print is counted and noted below.
    if (!openArchive(archive, ArchiveAccess::Use)) {
        return kArchiveFailed;
    }
    // All that can fail while reading is asked for before the PDF is begun, so a failure here
    // leaves no file.
    const std::optional<ArchiveEntry> entry = archive.entry(id);
    const std::optional<int> printed = archive.timesPrinted(id);
    const std::optional<QHash<qint64, QString>> voided = archive.voided();
    // Two answers in one: the optional is empty when the link could not be checked, and the value
    // inside says whether it holds. The link is not asked about when the record was not found.
    const std::optional<bool> holds = entry ? archive.linkHolds(*entry) : std::nullopt;
    if (!entry || !printed || !voided || !holds) {
        say(archive.problem());
        return kArchiveFailed;
    }
    // A ticket of a void record, or of one the chain no longer vouches for, says so on its face.
    QStringList warnings;
    // The map goes from a record's number to the reason it was voided, and the reason is printed
    // on the ticket too.
    if (voided->contains(id)) {
        warnings << ticketVoidWarning(voided->value(id));
    }
    // A record that does not match its link still gets its ticket, marked as such. The person at
    // the terminal is told as well, and the status is not changed by it.
    if (!*holds) {
        warnings << ticketUnverifiedWarning();
        say(ArchiveTool::tr("record %1 does not match its link in the archive's chain: it may "
                            "have been changed; the ticket says so")
                .arg(id));
    }
    // The number of earlier prints decides between original and copy: with 0 the ticket is an
    // original, with 1 or more it says it is a copy. Each warning takes a line of its own.
    const Outcome<void> written = ticketPdf(
        *entry, *printed > 0, parser.isSet(roll) ? TicketPaper::Roll80mm : TicketPaper::A6,
        parser.value(pdf), warnings.join(QLatin1Char('\n')));
    if (!written) {
        say(written.problem);
        return kArchiveFailed;
    }
    // A print that cannot be counted is not given out: the next one would be another original.
    if (!archive.notePrinted(id)) {
        // (Only the file just written: never a device or what a link leads to.)
        const QFileInfo ticket(parser.value(pdf));
        // isFile() follows links and is true for a link to a file, so the second test is needed to
        // leave links alone. A device such as /dev/null fails the first.
        if (ticket.isFile() && !ticket.isSymLink()) {
            QFile::remove(ticket.filePath());
        }
        say(ArchiveTool::tr("ticket: the print could not be counted, so no ticket was written: %1")
                .arg(archive.problem()));
        return kArchiveFailed;
    }
    // The number of prints was read before this one was counted. The first ticket is therefore
    // noted as "original", the second, with the value 1, as "copy 1".
    ArchiveEvent event;
    event.kind = QStringLiteral("print");
    event.recordId = id;
    event.detail =
        QStringLiteral("ticket (%1) to %2, %3%4")
            .arg(parser.isSet(roll) ? QStringLiteral("80 mm roll") : QStringLiteral("A6"),
                 QFileInfo(parser.value(pdf)).absoluteFilePath(),
                 *printed > 0 ? QStringLiteral("copy %1").arg(*printed)
                              : QStringLiteral("original"),
                 warnings.isEmpty()
                     ? QString()
                     : QStringLiteral(", marked: %1").arg(warnings.join(QLatin1String("; "))));
    // The central archive keeps the desks' chains, not the office's: there the count of
    // printed tickets is what is kept.
    if (dynamic_cast<CentralArchive *>(&archive) == nullptr && !archive.addEvent(event)) {
        // By now the ticket is on disk and counted, so the file stays. The status still tells that
        // the archive's events lack it.
        say(ArchiveTool::tr("the ticket was written, but the archive could not note it: %1")
                .arg(archive.problem()));
        return kArchiveFailed;
    }
    return kDone;
}

// Draws the records of a filter as a PDF and then notes the print together with the seal, so a
// paper report can be matched with the archive's events.
int runDayReport(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Writes the records the filters take as a day report, A4, with their totals and page "
        "numbers, as a PDF."));
    FilterOptions filters;
    filters.addTo(parser);
    const QCommandLineOption pdf(QStringLiteral("pdf"), ArchiveTool::tr("The PDF file to write."),
                                 QStringLiteral("FILE"));
    parser.addOption(pdf);
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("day-report"))) {
        return *status;
    }
    const Outcome<ArchiveFilter> filter = filters.read(parser);
    if (!filter || !parser.isSet(pdf)) {
        say(filter ? ArchiveTool::tr("day-report: say where: --pdf FILE") : filter.problem);
        return kBadUse;
    }
    if (!openArchive(archive, ArchiveAccess::Read)) {
        return kArchiveFailed;
    }
    // Taken before noteDone adds its event, which is a new link and moves the head of the chain
    // on. If the head cannot be read, the report is still tried and the note leaves the seal out.
    const std::optional<Seal> seal = archive.head(); // the seal the report prints
    const Outcome<void> written = dayReportPdf(archive, *filter, parser.value(pdf));
    if (!written) {
        say(written.problem);
        return kArchiveFailed;
    }
    // The kind is the same as for tickets; the detail tells them apart. The part about the seal is
    // added only when there is one, so an archive with an empty chain is noted without it.
    return noteDone(archive, QStringLiteral("print"),
                    QStringLiteral("day report (%1) to %2%3")
                        .arg(describeFilter(*filter),
                             QFileInfo(parser.value(pdf)).absoluteFilePath(),
                             seal && !seal->isNull() ? QStringLiteral(", seal %1").arg(seal->text())
                                                     : QString()),
                    ArchiveTool::tr("the day report was written"));
}

#endif

// Every desk's chain as the central archive holds it, or one desk's: a report for each desk,
// each line behind the desk's name.
int verifyDesks(CentralArchive &central, const QString &onlyDesk, const std::vector<Seal> &seals,
                Progress &progress)
{
    // An empty name stands for all the desks the centre knows; a name given is taken as it is and
    // checked even if the centre has nothing of it.
    QStringList desks;
    if (onlyDesk.isEmpty()) {
        const std::optional<QStringList> all = central.desks();
        if (!all) {
            say(central.problem());
            return kArchiveFailed;
        }
        desks = *all;
    } else {
        desks << onlyDesk;
    }
    // A seal names a place in one chain and would be wrong in any other. With --desk there is just
    // one chain; without it seals are still taken when the centre holds a single desk.
    if (!seals.empty() && desks.size() != 1) {
        say(ArchiveTool::tr("verify: a seal belongs to one desk's chain: say which with --desk "
                            "NAME"));
        return kBadUse;
    }
    bool allHold = true;
    // The links of the desks already checked, so that the count shown keeps growing: after a desk
    // with 100 links, the tenth link of the next one shows as 110.
    qint64 before = 0;
    for (const QString &desk : desks) {
        ChainReport report;
        // False means the walk itself could not be done. A chain that was walked and found broken
        // returns true, with what is wrong in the report.
        if (!central.verifyDesk(desk, seals, report, [&](qint64 done, qint64) {
                progress.update(before + done);
                return true;
            })) {
            say(central.problem());
            return kArchiveFailed;
        }
        before += report.records + report.events;
        // The help promises that nothing is wrong when the status is 0, so a chain without a
        // single link has to count as a problem when its desk was asked for.
        if (report.records + report.events == 0) {
            // A desk named that never sent anything has no chain here to hold.
            report.problems.push_back({ChainProblem::Kind::NoChain});
        }
        // Comes after the entry above, so that an empty chain counts as not holding. One bad desk
        // settles the result, but the loop goes on and every desk gets its lines.
        allHold = allHold && report.ok();
        for (const QString &line : chainReportLines(report)) {
            std::printf("%s\n", qPrintable(ArchiveTool::tr("desk %1: %2").arg(desk, line)));
        }
    }
    // Without desks the loop did not run and allHold is still true: an empty centre is no failure,
    // and this line says why nothing else was printed.
    if (desks.isEmpty()) {
        std::printf("%s\n", qPrintable(ArchiveTool::tr("ok: no desk has sent anything yet")));
    }
    return allHold ? kDone : kArchiveFailed;
}

// Checks the chain of a local archive, or hands the work to verifyDesks for the central one. Only
// the local check is noted in the events.
int runVerify(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Walks the archive's chain and says whether every record and event is as it was added: "
        "edited, deleted or inserted links, and seals (as printed on day reports and tickets) "
        "that the chain no longer matches. Exit status 0 when all holds, 1 when anything is "
        "wrong."));
    const QCommandLineOption seal(
        QStringLiteral("seal"),
        ArchiveTool::tr("A seal kept off the PC, as SEQ:HEX (\"41873:3F9A07C211B8E4D0\") or as "
                        "printed; may be given more than once."),
        QStringLiteral("SEQ:HEX"));
    const QCommandLineOption desk(
        QStringLiteral("desk"),
        ArchiveTool::tr("On the central archive: only this desk's chain (the desk a seal was "
                        "printed at)."),
        QStringLiteral("NAME"));
    parser.addOptions({seal, desk});
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("verify"))) {
        return *status;
    }
    // All the seals are parsed before the archive is opened, so a typing error in the last one is
    // found before a long walk begins and not after it.
    std::vector<Seal> seals;
    for (const QString &text : parser.values(seal)) {
        const std::optional<Seal> parsed = parseSeal(text);
        if (!parsed) {
            say(ArchiveTool::tr("verify: \"%1\" is not a seal (SEQ:HEX, as 41873:3F9A07C211B8E4D0)")
                    .arg(text));
            return kBadUse;
        }
        seals.push_back(*parsed);
    }
    if (!parser.positionalArguments().isEmpty()) {
        say(ArchiveTool::tr("verify: unexpected \"%1\"").arg(parser.positionalArguments().first()));
        return kBadUse;
    }
    if (!openArchive(archive, ArchiveAccess::Read)) {
        return kArchiveFailed;
    }
    Progress progress(ArchiveTool::tr("verifying"));
    // Which kind of store this is decides the way from here on, and --desk is read in this branch
    // alone.
    if (auto *central = dynamic_cast<CentralArchive *>(&archive)) {
        return verifyDesks(*central, parser.isSet(desk) ? parser.value(desk) : QString(), seals,
                           progress);
    }
    ChainReport report;
    // A false result says the chain could not be walked, as when the archive cannot be read.
    // Broken links and seals that do not match come back in the report and are judged by
    // report.ok() below.
    if (!archive.verify(seals, report, [&](qint64 done, qint64) {
            progress.update(done);
            return true;
        })) {
        say(archive.problem());
        return kArchiveFailed;
    }
    const QStringList lines = chainReportLines(report);
    for (const QString &line : lines) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    // noteDone may write to standard error. Flushing first keeps the result ahead of that message
    // when both go to the same terminal or file.
    std::fflush(stdout);
    // The last line of the report goes into the event as its summary. The event is added after the
    // walk, so it is not part of what was just checked, and the result of the check is passed
    // along as the status to keep.
    return noteDone(archive, QStringLiteral("verify"), lines.constLast(),
                    ArchiveTool::tr("the archive was checked"),
                    report.ok() ? kDone : kArchiveFailed);
}

// Prints one record with a label before each value. It only reads, and looking at a record leaves
// no event.
int runShow(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Shows record ID as the archive holds it: its report line, the bytes it came from in "
        "hex, where and when it came, its link in the chain and whether it was voided."));
    parser.addPositionalArgument(QStringLiteral("ID"), ArchiveTool::tr("The record."));
    if (const std::optional<int> status = parseCommand(parser, arguments, QStringLiteral("show"))) {
        return *status;
    }
    bool number = false;
    const qint64 id = parser.positionalArguments().value(0).toLongLong(&number);
    // A missing number, a second argument, a word and a number below 1 all get the same answer,
    // because record numbers start above zero.
    if (parser.positionalArguments().size() != 1 || !number || id <= 0) {
        say(ArchiveTool::tr("show: say which record: show ID"));
        return kBadUse;
    }
    if (!openArchive(archive, ArchiveAccess::Read)) {
        return kArchiveFailed;
    }
    // Both are read before the first line is printed, so a failure does not leave half a record on
    // the terminal.
    const std::optional<ArchiveEntry> entry = archive.entry(id);
    const std::optional<QHash<qint64, QString>> voided = archive.voided();
    if (!entry || !voided) {
        say(archive.problem());
        return kArchiveFailed;
    }
    const auto line = [](const QString &name, const QString &value) {
        std::printf("%-10s %s\n", name.toUtf8().constData(), value.toUtf8().constData());
    };
    line(ArchiveTool::tr("record"), QString::number(entry->id));
    // The record's own number takes the place of the running number that a saved report would give
    // its line.
    line(ArchiveTool::tr("line"), QString::fromUtf8(shownSafely(entry->reportLine(entry->id))));
    // A negative time marks a record that came without a moment of reception. It is shown as
    // imported with its source alone, since turning the value into a date would give a day before
    // 1970.
    if (entry->receivedAtMs < 0) {
        line(ArchiveTool::tr("imported"), entry->source);
    } else {
        line(ArchiveTool::tr("received"),
             ArchiveTool::tr("%1 on %2")
                 .arg(QDateTime::fromMSecsSinceEpoch(entry->receivedAtMs, Qt::UTC)
                          .toString(Qt::ISODateWithMs),
                      entry->source));
    }
    // From the line or a capture: the block's date (four bytes of its header) and the record's
    // sixteen (only those in archives from before the date was kept); from a report: its line.
    const QByteArray &raw = entry->raw;
    // The length tells where the bytes came from: 20 are the 4 bytes of the date and the 16 of the
    // record, printed as two groups with a bar between them.
    if (raw.size() == 20) {
        line(ArchiveTool::tr("bytes"),
             QString::fromLatin1(raw.left(4).toHex(' ') + " | " + raw.mid(4).toHex(' ')));
    } else if (raw.size() == 16) {
        line(ArchiveTool::tr("bytes"), QString::fromLatin1(raw.toHex(' ')));
    } else if (!raw.isEmpty()) {
        // A text rather than bytes to be shown in hex, but still one from outside, so its control
        // characters are written out.
        line(ArchiveTool::tr("as read"), QString::fromUtf8(shownSafely(raw)));
    }
    // The seal is put together from the record's place in the chain and its digest; a null one
    // means the record has no link and is shown as "none".
    const Seal seal{entry->seq, entry->digest};
    line(ArchiveTool::tr("link"),
         seal.isNull() ? ArchiveTool::tr("none") : ArchiveTool::tr("Seal %1").arg(seal.text()));
    if (voided->contains(id)) {
        line(ArchiveTool::tr("void"), voided->value(id));
    }
    return kDone;
}

std::optional<qint64> parseMoment(const QString &text, bool endOfDay)
{
    // A day ("2026-12-16") or a moment ("2026-12-16T08:15"), in local time.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid()) {
        // As the upper end, a day stands for its last millisecond: "--to 2026-12-16" takes in what
        // happened up to 23:59:59.999 that day. As the lower end it begins at 00:00.
        return (endOfDay ? QDateTime(day, QTime(23, 59, 59, 999)) : QDateTime(day, QTime(0, 0)))
            .toMSecsSinceEpoch();
    }
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    // A text that is no moment either gives no value, and the caller names it in its message.
    return moment.isValid() ? std::optional<qint64>(moment.toMSecsSinceEpoch()) : std::nullopt;
}

int runEvents(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Lists the archive's events (program started and stopped, reports saved and cleared, "
        "imports, exports, prints, voided records, checks of the chain), oldest first, with "
        "their link in the chain."));
    const QCommandLineOption from(QStringLiteral("from"),
                                  ArchiveTool::tr("The first day or moment (2026-12-16, "
                                                  "2026-12-16T08:00), local time."),
                                  QStringLiteral("TIME"));
    const QCommandLineOption to(QStringLiteral("to"), ArchiveTool::tr("The last day or moment."),
                                QStringLiteral("TIME"));
    parser.addOptions({from, to});
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("events"))) {
        return *status;
    }
    // An end that was not given stays empty and is passed on so, which leaves the list open on
    // that side.
    std::optional<qint64> fromMs;
    std::optional<qint64> toMs;
    // Both ends share one loop: the option, where its value goes, and whether a bare day means its
    // end. The flag differs because the first day counts from its beginning and the last day to
    // its end.
    for (const auto &[option, moment, end] :
         {std::tuple{&from, &fromMs, false}, std::tuple{&to, &toMs, true}}) {
        if (parser.isSet(*option)) {
            *moment = parseMoment(parser.value(*option), end);
            if (!*moment) {
                say(ArchiveTool::tr("events: \"%1\" is not a day or a moment (2026-12-16, "
                                    "2026-12-16T08:00)")
                        .arg(parser.value(*option)));
                return kBadUse;
            }
        }
    }
    if (!openArchive(archive, ArchiveAccess::Read)) {
        return kArchiveFailed;
    }
    // Each event is printed as it is read, without gathering a list, so a long history needs
    // little memory. Lines printed before a failure stay where they are.
    const bool read = archive.forEachEvent(fromMs, toMs, [](const ArchiveEvent &event) {
        const QString when = QDateTime::fromMSecsSinceEpoch(event.atMs)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Events about the archive as a whole have no record's number above zero and get no
        // brackets.
        const QString record =
            event.recordId > 0 ? ArchiveTool::tr(" (record %1)").arg(event.recordId) : QString();
        // The central archive's events each say the desk they happened at.
        const QString desk = event.desk.isEmpty() ? QString() : event.desk + QLatin1String("  ");
        // The desk, the kind and the detail are free texts that may come from other machines or
        // file names, so they pass through shownSafely. The time, the number in the chain and the
        // record's number are made here and need no such step.
        std::printf("%s  %s%7s  %-10s  %s%s\n", when.toUtf8().constData(),
                    shownSafely(desk).constData(), groupedNumber(event.seq).toUtf8().constData(),
                    shownSafely(event.kind).constData(), shownSafely(event.detail).constData(),
                    record.toUtf8().constData());
    });
    if (!read) {
        say(archive.problem());
        return kArchiveFailed;
    }
    return kDone;
}

// Adds an event that declares the record void; nothing in the record itself is changed. When all
// goes well nothing is printed, and the status tells it.
int runVoid(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "Voids record ID: the record stays as it was received, and an event in the chain says "
        "it is void and why; every view, export and ticket then shows it void."));
    parser.addPositionalArgument(QStringLiteral("ID"), ArchiveTool::tr("The record."));
    const QCommandLineOption reason(QStringLiteral("reason"), ArchiveTool::tr("Why it is void."),
                                    QStringLiteral("TEXT"));
    parser.addOption(reason);
    if (const std::optional<int> status = parseCommand(parser, arguments, QStringLiteral("void"))) {
        return *status;
    }
    bool number = false;
    const qint64 id = parser.positionalArguments().value(0).toLongLong(&number);
    // The reason is compared after trimming, so blanks alone do not count as one. A reason not
    // given at all fails the same test.
    if (parser.positionalArguments().size() != 1 || !number || id <= 0 ||
        parser.value(reason).trimmed().isEmpty()) {
        say(ArchiveTool::tr("void: say which record and why: void ID --reason TEXT"));
        return kBadUse;
    }
    if (!openArchive(archive, ArchiveAccess::Use)) {
        return kArchiveFailed;
    }
    // Read first so that a record is not voided twice: a second event would set another reason
    // beside the one already in the chain.
    const std::optional<QHash<qint64, QString>> voided = archive.voided();
    if (!voided) {
        say(archive.problem());
        return kArchiveFailed;
    }
    if (voided->contains(id)) {
        say(ArchiveTool::tr("record %1 is void already: %2").arg(id).arg(voided->value(id)));
        return kArchiveFailed;
    }
    ArchiveEvent event;
    event.kind = QStringLiteral("void");
    event.recordId = id;
    event.detail = parser.value(reason).trimmed();
    // This is the whole of the voiding. From here on voided() is where show and ticket learn of
    // it.
    if (!archive.addEvent(event)) {
        say(archive.problem());
        return kArchiveFailed;
    }
    return kDone;
}

// Whether the command names one that draws pages (ticket, day-report): the first argument that
// is neither an option nor the archive's file.
bool drawsPages(int argc, char **argv)
{
    // Works on the bare argv, because main needs the answer before there is an application object:
    // it decides which kind to make, or whether to hand the command over.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // The archive's name is the next argument and is skipped, so a file that happens to be
        // called "ticket" is not taken for the command. Written as --archive=FILE it is one
        // argument beginning with a minus and needs no skipping.
        if (argument == "--archive") {
            ++i;
        } else if (!argument.startsWith('-')) {
            // The first plain argument settles it. In "import ticket" the command is import,
            // whatever the file is called.
            return argument == "ticket" || argument == "day-report";
        }
    }
    return false;
}

// One command with several actions. Each block below tests the action's name together with the
// number of arguments and ends with a return, so a wrong number falls through to the message at
// the end.
int runCentral(ArchiveStore &archive, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ArchiveTool::tr(
        "The central archive on PostgreSQL.\n"
        "  central init [--print]: with --archive CONNECTION, makes the central archive's tables "
        "and its roles' grants (desks add and read, the office reads, nobody changes or deletes "
        "a record); --print writes the SQL instead, to be read and run with psql.\n"
        "  central push CONNECTION [--desk NAME]: sends the records of the local archive "
        "(--archive FILE) that the central archive lacks, oldest first; pushing twice adds "
        "nothing. The centre takes only what continues this archive's own chain.\n"
        "  central bind NAME LOGIN [--print]: with --archive CONNECTION, keeps the desk name for "
        "the login (a desk it already has moves to that login).\n"
        "  central retire NAME [--print]: with --archive CONNECTION, the desk takes nothing more.\n"
        "  central new-identity --desk NAME: gives the local archive (--archive FILE) a new "
        "identity, for a copy of an archive that already feeds the centre; push it then as the "
        "new desk NAME."));
    parser.addPositionalArgument(QStringLiteral("ACTION"),
                                 ArchiveTool::tr("init, push, bind, retire or new-identity."));
    const QCommandLineOption print(QStringLiteral("print"),
                                   ArchiveTool::tr("Write the SQL instead of running it."));
    const QCommandLineOption desk(
        QStringLiteral("desk"),
        ArchiveTool::tr("The desk's name (default: as the window sets it, else the host name)."),
        QStringLiteral("NAME"));
    // The two options belong to different actions, but the parser takes them with any of them;
    // each block reads those that concern it.
    parser.addOptions({print, desk});
    if (const std::optional<int> status =
            parseCommand(parser, arguments, QStringLiteral("central"))) {
        return *status;
    }
    const QStringList positional = parser.positionalArguments();
    // The action counts as an argument itself: "bind NAME LOGIN" makes 3, "retire NAME" and "push
    // CONNECTION" make 2, "init" makes 1.
    const QString action = positional.value(0);
    if (action == QLatin1String("init") && positional.size() == 1) {
        // The script needs no connection, so it is written before the kind of archive is looked at
        // and can be had without a central archive at hand.
        if (parser.isSet(print)) {
            std::fputs(CentralArchive::schemaScript().toUtf8().constData(), stdout);
            return kDone;
        }
        auto *central = dynamic_cast<CentralArchive *>(&archive);
        if (central == nullptr) {
            say(ArchiveTool::tr("central init: name the central archive with --archive "
                                "postgresql://…"));
            return kBadUse;
        }
        // Called directly, without openArchive before it as in the actions below: this is the step
        // that makes the tables the others work with.
        if (!central->init()) {
            say(ArchiveTool::tr("central init: %1").arg(central->problem()));
            return kArchiveFailed;
        }
        for (const QString &change : central->changes()) {
            std::printf("%s\n", qPrintable(ArchiveTool::tr("central init: %1").arg(change)));
        }
        // Advice does not undo the success: it goes to standard error and the status stays 0,
        // while the changes made are listed on standard output.
        if (!central->advice().isEmpty()) {
            say(ArchiveTool::tr("central init: done, but %1").arg(central->advice()));
        }
        return kDone;
    }
    if ((action == QLatin1String("bind") && positional.size() == 3) ||
        (action == QLatin1String("retire") && positional.size() == 2)) {
        const bool binding = action == QLatin1String("bind");
        // This text is only for --print. The work itself goes through bindDesk and retireDesk, so
        // a change to the database's functions has to be made in both places.
        const QString sql = binding ? QStringLiteral("SELECT ostra12_admin_bind($1, $2);")
                                    : QStringLiteral("SELECT ostra12_admin_retire($1);");
        if (parser.isSet(print)) {
            // The placeholders stay in the statement and the values follow in an SQL comment: for
            // a desk A and a login b the second line reads "-- $1 = A, $2 = b". The names are thus
            // not pasted into the statement.
            std::printf("%s\n-- $1 = %s%s\n", qPrintable(sql), qPrintable(positional[1]),
                        binding ? qPrintable(QStringLiteral(", $2 = ") + positional[2]) : "");
            return kDone;
        }
        auto *central = dynamic_cast<CentralArchive *>(&archive);
        if (central == nullptr) {
            say(ArchiveTool::tr("central %1: name the central archive with --archive "
                                "postgresql://…")
                    .arg(action));
            return kBadUse;
        }
        if (!openArchive(archive, ArchiveAccess::Use)) {
            return kArchiveFailed;
        }
        // An empty result is a failure with its reason in problem(); otherwise the text that came
        // back is printed as the answer.
        const std::optional<QString> said = binding
                                                ? central->bindDesk(positional[1], positional[2])
                                                : central->retireDesk(positional[1]);
        if (!said) {
            say(ArchiveTool::tr("central %1: %2").arg(action, central->problem()));
            return kArchiveFailed;
        }
        std::printf("%s\n", qPrintable(*said));
        return kDone;
    }
    if (action == QLatin1String("new-identity") && positional.size() == 1) {
        auto *local = dynamic_cast<RecordArchive *>(&archive);
        // The name is asked for although this step does not set it: it goes into the text handed
        // over with the new identity and into the message, which tells the user to set it at the
        // desk. Running on a central archive is refused here too.
        if (local == nullptr || !parser.isSet(desk)) {
            say(ArchiveTool::tr("central new-identity: --archive names the local archive, and "
                                "--desk the new name it feeds the centre as"));
            return kBadUse;
        }
        if (!openArchive(archive, ArchiveAccess::Use)) {
            return kArchiveFailed;
        }
        const std::optional<QString> made = local->takeNewIdentity(
            QStringLiteral("a copy of an archive that feeds the central archive; it feeds it "
                           "as desk %1 from now on")
                .arg(parser.value(desk)));
        if (!made) {
            say(ArchiveTool::tr("central new-identity: %1").arg(local->problem()));
            return kArchiveFailed;
        }
        std::printf("%s\n", qPrintable(ArchiveTool::tr("the archive's identity is now %1: push it "
                                                       "with --desk %2, and set that name in "
                                                       "Central archive… at the desk")
                                           .arg(*made, parser.value(desk))));
        return kDone;
    }
    if (action == QLatin1String("push") && positional.size() == 2) {
        // Both ends are checked before either is opened: the source has to be a local archive and
        // the target has to look like a central one, so swapped arguments are answered with the
        // right order.
        if (dynamic_cast<RecordArchive *>(&archive) == nullptr ||
            !namesCentralArchive(positional[1])) {
            say(ArchiveTool::tr("central push: --archive names the local archive, then the "
                                "central one: central push postgresql://…"));
            return kBadUse;
        }
        CentralArchive central(positional[1]);
        // Without --desk the name is the one main read from the settings, so that a push by hand
        // feeds the same desk as the window does.
        central.setDesk(parser.isSet(desk) ? parser.value(desk) : archive.desk());
        auto &local = static_cast<RecordArchive &>(archive);
        // An archive of a build before identities gets its identity here.
        if (!openArchive(archive, ArchiveAccess::Use)) {
            return kArchiveFailed;
        }
        const std::optional<QString> identity = local.identity();
        if (!identity) {
            say(ArchiveTool::tr("central push: %1").arg(local.problem()));
            return kArchiveFailed;
        }
        // The centre keeps a chain for each desk and has to know whose chain this is, so the
        // desk's name and the identity are both set before it is opened.
        central.setArchiveIdentity(*identity);
        if (!openArchive(central, ArchiveAccess::Use)) {
            return kArchiveFailed;
        }
        // Asks how far the centre already has this desk's chain. Sending starts from there, which
        // is why pushing twice adds nothing.
        const std::optional<CentralHead> head = central.deskHead();
        if (!head) {
            // A refusal by the centre has a clearer text of its own where one is known; otherwise
            // the general problem is shown.
            const QString refusal = centralRefusal(central);
            say(ArchiveTool::tr("central push: %1")
                    .arg(refusal.isEmpty() ? central.problem() : refusal));
            return kArchiveFailed;
        }
        QString diverged;
        // Looks for the centre's head in the local chain. If the two do not fit together there is
        // no place to go on from, and the reason comes back in diverged; nothing has been sent by
        // then.
        std::optional<DeskProgress> progress =
            progressAfter(local, *head, central.desk(), diverged);
        if (!progress) {
            say(ArchiveTool::tr("central push: %1").arg(diverged));
            return kArchiveFailed;
        }
        // The desk's chain from where the centre has it, oldest first, a batch at a time: each
        // batch is kept whole or not at all.
        qint64 sent = 0;
        Progress shown(ArchiveTool::tr("pushing"));
        QString problem;
        bool centralFailed = false;
        // The local archive is passed by its path, not as the object opened above. The number 5000
        // is the size of a batch, and the callback is told the state after what has been sent so
        // far.
        const std::optional<PushedLinks> pushed = pushDeskChain(
            archive.path(), central, *progress, 5000,
            [&](const PushedLinks &sofar) {
                // Kept outside the callback because on a failure there is no result to ask, and
                // the message still has to say how many records went through. It is a running
                // total, so it is assigned and not added.
                sent = sofar.records;
                shown.update(sent);
            },
            problem, centralFailed);
        if (!pushed) {
            // Only a failure of the centre is told with the number already sent. Those records
            // stay there, and the next push goes on behind them.
            say(centralFailed ? ArchiveTool::tr("central push: %1 records sent before the "
                                                "central archive failed: %2")
                                    .arg(sent)
                                    .arg(problem)
                              : problem);
            return kArchiveFailed;
        }
        // The new ones are the difference: 5200 records with 200 already there print as 5200 sent,
        // 5000 new, 200 already there. Events are counted apart.
        std::printf("%s\n", qPrintable(ArchiveTool::tr("%1 records sent, %2 new, %3 already "
                                                       "there, %4 events")
                                           .arg(pushed->records)
                                           .arg(pushed->records - pushed->alreadyThere)
                                           .arg(pushed->alreadyThere)
                                           .arg(pushed->events)));
        return kDone;
    }
    // Reached by an unknown action, by none at all and by a known one with too few or too many
    // arguments.
    say(ArchiveTool::tr("central: say init or push (central --help says more)"));
    return kBadUse;
}

} // namespace

// Reads only what stands before the command, chooses the store from --archive and hands the
// remaining arguments to the command's function, whose result is the exit status. The store is
// made here but not opened: each command does that with the access it needs.
int main(int argc, char **argv)
{
#ifndef Q_OS_WIN
    // Tickets and reports are drawn for paper, never on a screen: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Has to be set before the application object is made, since that is when Qt loads its
        // platform plugin. A choice made by the user is respected, as the variable is touched only
        // when it is empty.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    // Only the commands that draw pages need the GUI's fonts and painting; the others start
    // without them, which is most of the time a month's totals take.
    std::unique_ptr<QCoreApplication> app;
#ifdef OSTRA12_ARCHIVE_DRAWS_PAGES
    // Decided by the same function as the handing over in the other build, so both agree on which
    // commands draw.
    if (drawsPages(argc, argv)) {
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
#else
    if (drawsPages(argc, argv)) {
        // Done before an application object exists, with argv untouched, so the other program sees
        // the command line just as it was typed. Its result becomes the exit status.
        return handOver(argv, "ostra12-archive-pages", "ostra12-archive");
    }
    app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("ostra12-archive"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTRA12_VERSION));
    // Persian when the system's language is (or the LANGUAGE variable says fa), as the window.
    applyLanguage(chooseLanguage(QString()).value_or(InterfaceLanguage::English));
    // Made after the language has been applied, because the descriptions below are translated at
    // the moment they are put in.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        ArchiveTool::tr("The archive of every record Ostra12 has received or imported.\n\n"
                        "Commands:\n"
                        "  import FILE...   import raw captures and saved reports\n"
                        "  export           write records as CSV or as a saved report\n"
                        "  totals           totals by day, identifier, code A or code B\n"
                        "  ticket ID        a record's ticket as a PDF\n"
                        "  day-report       the records and their totals as an A4 PDF\n"
                        "  verify           check the archive's chain and seals\n"
                        "  show ID          a record, its bytes as received and its link\n"
                        "  events           the archive's events\n"
                        "  void ID          void a record, with a reason\n"
                        "ostra12-archive COMMAND --help says more of each."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption archivePath(
        QStringLiteral("archive"),
        ArchiveTool::tr("The archive file (default: %1).").arg(RecordArchive::defaultPath()),
        QStringLiteral("FILE"));
    parser.addOption(archivePath);
    parser.addPositionalArgument(
        QStringLiteral("COMMAND"),
        ArchiveTool::tr(
            "import, export, totals, ticket, day-report, verify, show, events or void."));
    // Everything after the command is left unread for the command's own parser. In "totals --by
    // day" the option --by would be unknown here. It also means that --archive has to stand before
    // the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(QCoreApplication::arguments())) {
        say(parser.errorText());
        return kBadUse;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // showHelp() prints the text and ends the program, so nothing after it runs.
        parser.showHelp(kDone);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("ostra12-archive %s\n", qPrintable(programIdentity().text()));
        return kDone;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty()) {
        say(ArchiveTool::tr("name a command: import, export, totals, ticket, day-report, verify, "
                            "show, events or void (--help says more)"));
        return kBadUse;
    }
    // Used for a file and for a connection alike; which of the two it is gets decided below from
    // the text itself.
    const QString named =
        parser.isSet(archivePath) ? parser.value(archivePath) : RecordArchive::defaultPath();
    const QString command = rest.constFirst();
    // A command line parser takes the first entry for the program's name and skips it. The command
    // is dropped and this name put in its place, or the command's first option would be lost.
    const QStringList commandArguments =
        QStringList{QStringLiteral("ostra12-archive")} + rest.mid(1);
    std::unique_ptr<ArchiveStore> store;
    if (namesCentralArchive(named)) {
        // The central archive answers what the office asks of it; the rest stays at the desks.
        static const QStringList kCentralCommands = {
            QStringLiteral("export"),     QStringLiteral("totals"), QStringLiteral("ticket"),
            QStringLiteral("day-report"), QStringLiteral("show"),   QStringLiteral("verify"),
            QStringLiteral("events"),     QStringLiteral("central")};
        // Checked before anything connects. Commands that add or change records, such as import
        // and void, are not in the list, so they are refused here and the functions themselves
        // need no test for it.
        if (!kCentralCommands.contains(command)) {
            say(ArchiveTool::tr("%1 works on a desk's archive (a file), not on the central "
                                "archive")
                    .arg(command));
            return kBadUse;
        }
        store = std::make_unique<CentralArchive>(named);
    } else {
        auto local = std::make_unique<RecordArchive>(named);
        if (command == QLatin1String("import")) {
            local->keepTemporariesInMemory(); // it only adds
        }
        // Held as a RecordArchive until here because keepTemporariesInMemory() is not called
        // through the common type.
        store = std::move(local);
    }
    // The store owns the archive and lives until main returns, so the commands may use the
    // reference without taking it over.
    ArchiveStore &archive = *store;
    // The desk as the window names it: what a desk's CSV says, and what it pushes as.
    archive.setDesk(PortSettingsStore().read().deskName());
    // Each command parses its own options, opens the archive as it needs it, runs and says
    // what became of it through the same helpers (parseCommand, openArchive, say).
    using Run = int (*)(ArchiveStore &, const QStringList &);
    // Adding a command means a function of this shape, an entry here, its name in the help texts
    // and, if the central archive can answer it, in the list above. The commands that draw are
    // entered only in the build that has them; the other build has handed them over long before
    // this.
    static const std::pair<const char *, Run> kCommands[] = {
        {"import", runImport},  {"export", runExport},
        {"totals", runTotals},
#ifdef OSTRA12_ARCHIVE_DRAWS_PAGES
        {"ticket", runTicket},  {"day-report", runDayReport},
#endif
        {"verify", runVerify},  {"show", runShow},
        {"events", runEvents},  {"void", runVoid},
        {"central", runCentral}};
    for (const auto &[name, run] : kCommands) {
        // The whole name has to match, in lower case; shortened names are not completed.
        if (command == QLatin1String(name)) {
            return run(archive, commandArguments);
        }
    }
    say(ArchiveTool::tr("no such command: \"%1\" (import, export, totals, ticket, day-report, "
                        "verify, show, events or void)")
            .arg(command));
    return kBadUse;
}
