// ostra12-listen: ostra12-decode's full form, on Qt: it listens on a serial port (--com), writes
// UTF-8 (--utf8), and answers --help, --version and bad options. ostra12-decode hands it every
// command line but the plain decoding of a capture, which it does itself without loading Qt.

#include "CaptureDecoding.h"
#include "Error.h"
#include "Language.h"
#include "LineSession.h"
#include "OptionNumbers.h"
#include "PortSettingsStore.h"
#include "ProgramIdentity.h"
#include "RecordKeeper.h"
#include "StreamReport.h"
#include "Utf8Lines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tool's texts, translated with the program's.
struct ListenTool
{
    Q_DECLARE_TR_FUNCTIONS(ListenTool)
};

// What the capture decoding says, in the interface's language.
std::string translatedFormat(const char *format)
{
    return QCoreApplication::translate("CaptureDecoding", format).toStdString();
}

std::string countersSummary(const ostra::ReceiveCounters &counters)
{
    return ostra::countersForPeople(counters).toStdString();
}

const ostra::Wording kWording{translatedFormat, countersSummary};

constexpr const char kDescription[] = QT_TRANSLATE_NOOP(
    "ListenTool",
    "Decodes a raw capture of the serial line (FILE, or standard input when FILE is absent or\n"
    "\"-\"), or listens on serial port Com N, and writes the report as a saved report file holds\n"
    "it: Windows-1256, CR LF line ends. A summary goes to standard error. Each transfer's lines\n"
    "are written as soon as its END has been read.\n"
    "\n"
    "Exit status: 0 done; 1 a port error or the report could not be written; 2 a bad option or\n"
    "an input that could not be read (the summary then says where it was cut short).");

struct Options
{
    bool utf8 = false;
    std::string file = "-";
    int com = 0;
    long baud = 9600;
    unsigned long long transfers = 0;
    QString archive; // with --com: the archive that takes every record received
    QString central; // with --archive: the central archive it feeds
    QString desk;
};

std::string utf8Line(std::string_view windows1256)
{
    return ostra::utf8OfWindows1256(windows1256);
}

[[noreturn]] void usageError(const QCommandLineParser &parser, const QString &message)
{
    std::fprintf(stderr, "ostra12-decode: %s\n\n%s", qPrintable(message),
                 qPrintable(parser.helpText()));
    std::exit(2);
}

long long numberOption(const QCommandLineParser &parser, const QString &name, long long min,
                       long long max)
{
    const ostra::Outcome<long long> number = ostra::wholeNumberOption(parser, name, min, max);
    if (!number) {
        usageError(parser, number.problem);
    }
    return *number;
}

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(ListenTool::tr(kDescription));
    const QCommandLineOption help({"h", "help"}, ListenTool::tr("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     ListenTool::tr("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOptions({
        {QStringLiteral("utf8"), ListenTool::tr("Write UTF-8 with LF line ends, for a terminal.")},
        {QStringLiteral("com"), ListenTool::tr("Listen on Com N instead of reading a capture."),
         QStringLiteral("N")},
        {QStringLiteral("baud"), ListenTool::tr("The line's rate with --com (default 9600)."),
         QStringLiteral("RATE")},
        {QStringLiteral("transfers"),
         ListenTool::tr("With --com, stop after K decoded transfers (default: until interrupted)."),
         QStringLiteral("K")},
        {QStringLiteral("archive"),
         ListenTool::tr("With --com, also keep every record received in the archive FILE, as the "
                        "window does (the window's archive: %1).")
             .arg(ostra::RecordArchive::defaultPath()),
         QStringLiteral("FILE")},
        {QStringLiteral("central"),
         ListenTool::tr("With --archive, also feed the central archive CONNECTION "
                        "(postgresql://… or host=… dbname=…); records wait at the desk while it "
                        "cannot be reached."),
         QStringLiteral("CONNECTION")},
        {QStringLiteral("desk"),
         ListenTool::tr("The desk's name, in the archive's chain and the central archive (default: "
                        "the window's setting, else the host name)."),
         QStringLiteral("NAME")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 ListenTool::tr("The capture; standard input when absent or -."),
                                 QStringLiteral("[FILE]"));
    if (!parser.parse(app.arguments())) {
        usageError(parser, parser.errorText());
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        // Named with the SHA-256 of the program that runs, as the window and the archive tool.
        std::printf("ostra12-decode %s\n", qPrintable(ostra::programIdentity().text()));
        std::exit(0);
    }

    Options options;
    options.utf8 = parser.isSet(QStringLiteral("utf8"));
    if (parser.isSet(QStringLiteral("com"))) {
        options.com = static_cast<int>(
            numberOption(parser, QStringLiteral("com"), ostra::kFirstPort, ostra::kLastPort));
    }
    for (const char *listeningOnly : {"baud", "transfers", "archive"}) {
        if (parser.isSet(QString::fromLatin1(listeningOnly)) && options.com == 0) {
            usageError(parser, ListenTool::tr("--%1 goes with --com").arg(listeningOnly));
        }
    }
    if (parser.isSet(QStringLiteral("baud"))) {
        options.baud = static_cast<long>(
            numberOption(parser, QStringLiteral("baud"), ostra::kMinBaudRate, ostra::kMaxBaudRate));
    }
    if (parser.isSet(QStringLiteral("transfers"))) {
        options.transfers = static_cast<unsigned long long>(
            numberOption(parser, QStringLiteral("transfers"), 1, 1LL << 62));
    }
    options.archive = parser.value(QStringLiteral("archive"));
    options.central = parser.value(QStringLiteral("central"));
    // The desk's name the window uses, unless given: one desk's records under one name.
    options.desk = parser.isSet(QStringLiteral("desk"))
                       ? parser.value(QStringLiteral("desk"))
                       : ostra::PortSettingsStore().read().deskName();
    if ((parser.isSet(QStringLiteral("central")) || parser.isSet(QStringLiteral("desk"))) &&
        options.archive.isEmpty()) {
        usageError(parser, ListenTool::tr("--central and --desk go with --archive"));
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        usageError(parser, ListenTool::tr("more than one FILE given"));
    }
    if (!files.isEmpty()) {
        if (options.com != 0) {
            usageError(parser, ListenTool::tr("give either FILE or --com, not both"));
        }
        options.file = QFile::encodeName(files.constFirst()).toStdString();
    }
    return options;
}

#ifndef _WIN32
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(signalPipe[1], &byte, 1);
}
#else
std::atomic<bool> interrupted{false};

void onSignal(int)
{
    interrupted = true;
}
#endif

// Listens on Com N until K transfers are decoded, a signal comes, or the port fails.
int listen(QCoreApplication &app, const Options &options)
{
    // The window's session: it ends when the device goes away, and settings are not stored.
    ostra::LineSession session(ostra::PortSettingsStore(),
                               ostra::LineSession::WhenDeviceLost::Stop);
    ostra::CommControl &com = session.port();
    ostra::StreamReport report(1, options.utf8 ? utf8Line : nullptr);
    int status = 0;

    // SIGINT and SIGTERM end the listening through the event loop, so the summary is printed.
#ifndef _WIN32
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("ostra12-decode: pipe");
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
#else
    QTimer signalCheck; // no pipe to wake the event loop here: look a few times a second
    QObject::connect(&signalCheck, &QTimer::timeout, &app, [&app] {
        if (interrupted) {
            app.quit();
        }
    });
    signalCheck.start(100);
#endif
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const auto stop = [&](int exitStatus) {
        status = std::max(status, exitStatus);
        com.setPortOpen(false);
        app.quit();
    };
    // The window's keeper, without a journal: standard output is the report. With --archive
    // the records go to the archive's own thread too, as the window's do; what it could not
    // take is said once, and it is all done before the tool ends.
    ostra::RecordKeeper keeper(
        {[&report] { return report.lineCount(); }, [] { return QByteArray(); }});
    QString archiveProblemTold;
    if (!options.archive.isEmpty()) {
        QObject::connect(&keeper, &ostra::RecordKeeper::archiveStatusChanged, &app,
                         [&](const QString &problem) {
                             if (!problem.isEmpty() && problem != archiveProblemTold) {
                                 std::fprintf(stderr, "ostra12-decode: %s\n", qPrintable(problem));
                             }
                             archiveProblemTold = problem;
                         });
        keeper.startArchive(options.archive, options.desk);
        if (!options.central.isEmpty()) {
            keeper.startCentral(options.central, options.desk);
        }
    }
    // Each transfer's lines go out as soon as its END has been read and, with --archive, once
    // the archive has taken its records: the listener keeps no journal, so a line that went out
    // is in the archive even if the listener is killed the next moment. (An archive that cannot
    // take them does not hold the report back; it is said.)
    QObject::connect(&keeper, &ostra::RecordKeeper::linesKept, &app,
                     [&](const std::vector<std::string> &lines) {
                         if (ostra::ArchiveLink *archive = keeper.archive()) {
                             archive->waitUntilDone();
                         }
                         try {
                             for (const std::string &line : lines) {
                                 report.appendLine(line);
                             }
                             report.flush();
                         } catch (const ostra::Error &e) {
                             std::fprintf(stderr, "ostra12-decode: %s\n", e.what());
                             stop(1);
                         }
                     });
    session.setKeeper([&](const ostra::ReceivedRecords &received) { keeper.keep(received); });
    QObject::connect(&com, &ostra::CommControl::OnComm, &app, [&] {
        const ostra::CommEventResult result = session.receiveEvent();
        if (!result.lineError.isEmpty()) {
            std::fprintf(stderr, "ostra12-decode: %s\n", qPrintable(result.lineError));
        }
        if (!result.blockEnded ||
            session.decodeEndedBlock().verdict != ostra::BlockVerdict::Decoded) {
            return;
        }
        session.deliverReceived();
        if (options.transfers != 0 && session.counters().transfersDecoded() >= options.transfers) {
            stop(0);
        }
    });
    QObject::connect(&session, &ostra::LineSession::deviceLost, &app, [&](const QString &message) {
        std::fprintf(stderr, "ostra12-decode: %s\n", qPrintable(message));
        status = 1;
        app.quit();
    });
    try {
        com.setCommPort(static_cast<qint16>(options.com));
        com.setLineSettings(ostra::LineSettings().withRate(static_cast<qint32>(options.baud)));
        com.setPortOpen(true);
    } catch (const ostra::Error &e) {
        std::fprintf(stderr, "ostra12-decode: %s\n", e.what());
        return 1;
    }
    app.exec();
    if (ostra::ArchiveLink *archive = keeper.archive()) {
        archive->waitUntilDone();
        // What the centre can take now goes before the tool ends; what it cannot waits in the
        // archive for the next run, and is said.
        if (ostra::CentralLink *central = keeper.central()) {
            central->wake();
            central->waitUntilDone();
        }
        QCoreApplication::processEvents(); // what the archive's thread last said
        if (!keeper.centralProblem().isEmpty()) {
            std::fprintf(stderr, "ostra12-decode: %s (%s)\n", qPrintable(keeper.archiveStatus()),
                         qPrintable(keeper.centralProblem()));
        }
        const ostra::ArchiveState &state = archive->state();
        if (state.waiting > 0 || !state.open) {
            std::fprintf(stderr, "ostra12-decode: %s\n",
                         qPrintable(ListenTool::tr("%1 records were not archived: %2")
                                        .arg(state.waiting)
                                        .arg(state.problem)));
            status = std::max(status, 1);
        }
    }
    ostra::printSummary(session.counters(), kWording);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Persian when the system's language is (or the LANGUAGE variable says fa), as the window.
    ostra::applyLanguage(
        ostra::chooseLanguage(QString()).value_or(ostra::InterfaceLanguage::English));
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // the report's CR LF go out as they are
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    const Options options = parseOptions(app);
    if (options.com != 0) {
        return listen(app, options);
    }
    return ostra::decodeCapture(options.file, options.utf8 ? utf8Line : nullptr, kWording);
}
