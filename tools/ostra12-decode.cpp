// ostra12-decode: turns a raw capture of the serial line into the report the window would show,
// through the same framing and decoder.

#include "ReceivePath.h"
#include "StreamReport.h"

#include "CommControl.h"
#include "CommError.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: ostra12-decode [--utf8] [FILE]\n"
    "       ostra12-decode [--utf8] --com N [--baud RATE] [--transfers K]\n"
    "\n"
    "Decodes a raw capture of the serial line (FILE, or standard input when FILE is absent or\n"
    "\"-\"), or listens on serial port Com N, and writes the report as a saved report file holds\n"
    "it: Windows-1256, CR LF line ends. A summary goes to standard error.\n"
    "\n"
    "  --utf8           write UTF-8 with LF line ends, for reading in a terminal\n"
    "  --com N          listen on Com N; each transfer's lines are written as it ends\n"
    "  --baud RATE      the line's rate with --com (default 9600)\n"
    "  --transfers K    with --com, stop after K decoded transfers (default: until interrupted)\n"
    "  --help           show this text\n";

[[noreturn]] void usageError(const std::string &message)
{
    std::fprintf(stderr, "ostra12-decode: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

struct Options
{
    bool utf8 = false;
    std::string file = "-";
    int com = 0;
    long baud = 9600;
    unsigned long long transfers = 0;
};

long long numberArgument(int &i, int argc, char **argv, long long min, long long max)
{
    const std::string option = argv[i];
    if (++i >= argc) {
        usageError(option + " needs a value");
    }
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || errno != 0 || value < min || value > max) {
        usageError(option + " takes a whole number from " + std::to_string(min) + " to " +
                   std::to_string(max) + ", not '" + argv[i] + "'");
    }
    return value;
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--utf8") {
            options.utf8 = true;
        } else if (arg == "--com") {
            options.com = static_cast<int>(numberArgument(i, argc, argv, 1, 255));
        } else if (arg == "--baud") {
            options.baud = static_cast<long>(numberArgument(i, argc, argv, 50, 4000000));
        } else if (arg == "--transfers") {
            options.transfers =
                static_cast<unsigned long long>(numberArgument(i, argc, argv, 1, 1LL << 62));
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option '" + arg + "'");
        } else if (haveFile) {
            usageError("more than one FILE given");
        } else {
            options.file = arg;
            haveFile = true;
        }
    }
    if (options.com != 0 && haveFile) {
        usageError("give either FILE or --com, not both");
    }
    return options;
}

// Reads the whole capture first, so that a read error leaves standard output untouched.
bool readCapture(const std::string &file, std::vector<char> &capture, std::string &error)
{
    std::FILE *in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        capture.insert(capture.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(in) != 0;
    const int readErrno = errno;
    if (in != stdin) {
        std::fclose(in);
    }
    if (failed) {
        error = std::strerror(readErrno);
        return false;
    }
    return true;
}

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(signalPipe[1], &byte, 1);
}

void printSummary(const ostra::ReceivePath &receivePath)
{
    std::fflush(stdout);
    std::fprintf(stderr, "ostra12-decode: %s\n",
                 ostra::describeCounters(receivePath.counters()).c_str());
}

// Listens on Com N until K transfers are decoded, a signal comes, or the port fails.
int listen(QCoreApplication &app, const Options &options)
{
    ostra::ReceivePath receivePath;
    ostra::StreamReport report(stdout, options.utf8);
    ostra::CommControl com;
    int status = 0;

    // SIGINT and SIGTERM end the listening through the event loop, so the summary is printed.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("ostra12-decode: pipe");
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    QObject::connect(&com, &ostra::CommControl::OnComm, &app, [&] {
        if (com.CommEvent() != ostra::kCommEventReceive) {
            return;
        }
        const QByteArray read = com.Input();
        if (!receivePath.receive(std::string_view(read.constData(), size_t(read.size())))) {
            return;
        }
        if (receivePath.decodeBlock(report) == ostra::BlockVerdict::Decoded) {
            std::fflush(stdout);
            if (options.transfers != 0 &&
                receivePath.counters().transfersDecoded >= options.transfers) {
                com.setPortOpen(false);
                app.quit();
            }
        }
    });
    QObject::connect(&com, &ostra::CommControl::deviceLost, &app,
                     [&](const QString &message) {
                         std::fprintf(stderr, "ostra12-decode: %s\n", qPrintable(message));
                         status = 1;
                         app.quit();
                     });
    try {
        com.setCommPort(static_cast<qint16>(options.com));
        com.setSettings(QStringLiteral("%1,n,8,1").arg(options.baud));
        com.setPortOpen(true);
    } catch (const ostra::CommError &e) {
        std::fprintf(stderr, "ostra12-decode: %s\n", e.what());
        return 1;
    }
    app.exec();
    printSummary(receivePath);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(argc, argv);
    if (options.com != 0) {
        return listen(app, options);
    }

    std::vector<char> capture;
    std::string error;
    if (!readCapture(options.file, capture, error)) {
        const std::string name = options.file == "-" ? "standard input" : options.file;
        std::fprintf(stderr, "ostra12-decode: cannot read %s: %s\n", name.c_str(),
                     error.c_str());
        return 2;
    }

    ostra::ReceivePath receivePath;
    ostra::StreamReport report(stdout, options.utf8);
    for (const char byte : capture) {
        if (receivePath.receive(std::string_view(&byte, 1))) {
            receivePath.decodeBlock(report);
        }
    }
    printSummary(receivePath);
    return 0;
}
