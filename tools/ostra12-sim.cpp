// ostra12-sim: a simulated recording device on a pseudo-terminal, for when the real one is not at
// hand. It sends transfers as the device does ("START", the block, "END") and reads nothing.

#include "OptionNumbers.h"
#include "PortNames.h"
#include "PseudoTerminal.h"
#include "TransferMaker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Turns the command line into an Options value, opens a pseudo-terminal, prints its path and plays
// either one capture or a run of generated transfers into it. simulate() sets the order: read the
// capture, open the line, make the Com link, wait for a listener or Enter, send through one
// PacedSender, wait for the drain, then hold. Refused options and unreadable captures exit with 2
// before a link exists. ComLink keeps its state in statics because both main() and the signal
// handler must reach it to undo the link.
constexpr const char *kDescription =
    "A simulated recording device. Opens a pseudo-terminal, prints the path of its serial end,\n"
    "waits until a listener opens it (or, with --wait-key, until Enter is pressed), sends, and\n"
    "exits once the listener has read everything (or --linger seconds have passed). A Com link\n"
    "it made is removed when it exits, or the link it replaced is put back, Ctrl-C included.";

struct Options
{
    // 0 means no link was asked for, and simulate() then skips ComLink altogether.
    int link = 0;
    QString capture;
    long long transfers = 1;
    int records = 15;
    unsigned seed = 1;
    // 0 switches pacing off. Otherwise the byte rate is a tenth of this, so 9600 gives 960 bytes a
    // second.
    long baud = 9600;
    double interval = 0;
    bool waitKey = false;
    double linger = 5;
    double hold = 0;
    int noise = 0;
};

// Reads numeric options with one policy: an absent option gives the fallback, a bad value ends the
// program. It keeps a reference to the parser, which must outlive it.
class OptionReader
{
public:
    explicit OptionReader(QCommandLineParser &parser) : m_parser(parser) {}

    // Exits the process rather than returning, so callers can use a value straight after the
    // check. Call it only while there is no Com link to undo, since it doesn't run
    // ComLink::undo().
    [[noreturn]] void fail(const QString &message) const
    {
        std::fprintf(stderr, "ostra12-sim: %s\n\n%s", qPrintable(message),
                     qPrintable(m_parser.helpText()));
        std::exit(2);
    }

    // A whole number written in decimal: "1.5", "0x10" and "nan" are refused.
    long long integer(const QString &name, long long min, long long max, long long fallback) const
    {
        if (!m_parser.isSet(name)) {
            return fallback;
        }
        // The fallback has already been returned without a range check, which lets --link use 0
        // for "not given" whatever its permitted range is.
        const ostra::Outcome<long long> number = ostra::wholeNumberOption(m_parser, name, min, max);
        if (!number) {
            fail(number.problem);
        }
        return *number;
    }

    double seconds(const QString &name, double fallback) const
    {
        if (!m_parser.isSet(name)) {
            return fallback;
        }
        bool ok = false;
        const double value = m_parser.value(name).toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0 || value > 86400) {
            // Both texts go into a single arg() call, so a "%1" typed by the user is printed as it
            // is and not substituted again.
            fail(QStringLiteral("--%1 takes a number of seconds from 0 to 86400, not '%2'")
                     .arg(name, m_parser.value(name)));
        }
        return value;
    }

private:
    QCommandLineParser &m_parser;
};

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addOptions({
        {"link", "Make the serial end Com N: the link comN in the settings folder.", "N"},
        {"capture", "Send a raw capture exactly as it stands.", "FILE"},
        {"transfers", "Send K generated transfers (default 1).", "K"},
        {"records", "Records in each generated transfer, 1 to 15 (default 15).", "R"},
        {"seed", "Seed of the generated records (default 1).", "S"},
        {"noise", "Send BYTES random bytes (never a marker) before each generated transfer.",
         "BYTES"},
        {"baud",
         "Pace the bytes as a line of RATE baud would, 10 bits a byte; 0 sends as fast as the "
         "listener reads (default 9600).",
         "RATE"},
        {"interval", "Pause between transfers (default 0).", "SECONDS"},
        {"wait-key", "Wait for Enter instead of for the listener."},
        {"linger", "Wait at most this long for the listener to read everything (default 5).",
         "SECONDS"},
        {"hold",
         "Keep the line open this long after sending (default 0: to the listener, the device "
         "goes away when the simulator exits).",
         "SECONDS"},
    });
    // parse() only reports errors, whereas process() would print and exit by itself. This way a
    // bad command line takes the same path as a bad value and ends with status 2, and help has to
    // be handled by hand below.
    if (!parser.parse(app.arguments())) {
        OptionReader(parser).fail(parser.errorText());
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    const OptionReader read(parser);
    if (!parser.positionalArguments().isEmpty()) {
        read.fail(
            QStringLiteral("unknown argument '%1'").arg(parser.positionalArguments().first()));
    }
    Options o;
    o.link = static_cast<int>(read.integer("link", ostra::kFirstPort, ostra::kLastPort, 0));
    o.capture = parser.value("capture");
    // Options that shape generated transfers are refused beside a capture instead of being
    // silently ignored. The test is isSet, so even a value equal to the default, such as
    // --transfers 1, is rejected.
    if (parser.isSet("capture")) {
        for (const char *generated : {"transfers", "records", "seed", "noise"}) {
            if (parser.isSet(QString::fromLatin1(generated))) {
                read.fail(QStringLiteral("--capture sends the capture as it stands; --%1 is for "
                                         "generated transfers")
                              .arg(generated));
            }
        }
    }
    o.transfers = read.integer("transfers", 0, 1000000000, 1);
    o.records = static_cast<int>(read.integer("records", 1, 15, 15));
    // The upper limit is 2^32 - 1, the largest value a 32-bit unsigned holds, so the cast loses
    // nothing.
    o.seed = static_cast<unsigned>(read.integer("seed", 0, 4294967295LL, 1));
    o.noise = static_cast<int>(read.integer("noise", 0, 1000000, 0));
    o.baud = static_cast<long>(read.integer("baud", 0, 4000000, 9600));
    o.interval = read.seconds("interval", 0);
    o.linger = read.seconds("linger", 5);
    o.hold = read.seconds("hold", 0);
    o.waitKey = parser.isSet("wait-key");
    return o;
}

// The capture's bytes; exits with a clear message when it cannot be read.
std::string readCapture(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        std::fprintf(stderr, "ostra12-sim: cannot read %s: it is a folder, not a capture\n",
                     qPrintable(path));
        std::exit(2);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ostra12-sim: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        std::exit(2);
    }
    // The conversion goes by length, so zero bytes inside a capture are kept.
    return file.readAll().toStdString();
}

// The Com link the simulator made, undone when it ends: removed, or the link it replaced put
// back. Undone from a signal handler too, so it only uses what is safe there.
class ComLink
{
public:
    static void make(int port, const std::string &target)
    {
        const QString link = ostra::portLinkPath(port);
        const QFileInfo before(link);
        // Must be read before linkComPort() replaces the link. It stays empty when there was no
        // symbolic link, and undo() then only removes ours.
        s_previous = before.isSymLink() ? QFile::encodeName(before.symLinkTarget()).toStdString()
                                        : std::string();
        s_link = QFile::encodeName(link).toStdString();
        s_target = target;
        const bool replaced = ostra::linkComPort(port, target);
        // Set only after the link exists and the three strings are filled, because undo() relies
        // on them once this is true. If linkComPort() throws, it stays false and undo() does
        // nothing.
        s_made = true;
        std::fprintf(stderr, "ostra12-sim: %s%s now points at %s\n",
                     replaced ? "replaced the old link: " : "", s_link.c_str(), target.c_str());
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGHUP, onSignal);
    }

    static void undo()
    {
        if (!s_made) {
            return;
        }
        // Cleared before the work, so a second call returns at once.
        s_made = false;
        // Only our own link: whatever has taken its place since is not ours to touch.
        char now[4096];
        // readlink adds no terminating zero, so the text is built from the returned length. A
        // negative length means there is no link to read any more.
        const ssize_t length = ::readlink(s_link.c_str(), now, sizeof now);
        if (length < 0 || std::string(now, size_t(length)) != s_target) {
            return;
        }
        ::unlink(s_link.c_str());
        if (!s_previous.empty()) {
            [[maybe_unused]] const int ignored = ::symlink(s_previous.c_str(), s_link.c_str());
        }
    }

private:
    // Ends with the shell's usual status for a signal, 130 for SIGINT (128 + 2). _exit skips
    // static destructors and stdio flushing.
    static void onSignal(int signal)
    {
        undo();
        ::_exit(128 + signal);
    }

    static inline std::string s_link;
    static inline std::string s_target;
    static inline std::string s_previous;
    static inline volatile bool s_made = false;
};

// Sends at the pace of the line: a byte takes 10 bit times. One clock runs for the whole run, so
// that the rate holds across transfers, and it sleeps only until the next byte is due.
class PacedSender
{
public:
    PacedSender(ostra::PseudoTerminal &line, long baud) : m_line(line), m_baud(baud) {}

    void send(const std::string &bytes)
    {
        if (m_baud == 0) {
            m_line.write(bytes);
            return;
        }
        using namespace std::chrono;
        // The clock starts with the first paced send, not at construction, so time spent before it
        // doesn't count as line time.
        if (!m_started) {
            m_start = steady_clock::now();
            m_started = true;
        }
        size_t sent = 0;
        while (sent < bytes.size()) {
            // Bytes due by now over the whole run, less those sent before this transfer.
            const double elapsed = duration<double>(steady_clock::now() - m_start).count();
            // The + 1 makes the first byte due at time zero. At 9600 baud, 0.5 s into the run
            // gives 480 + 1 = 481 bytes due.
            const long long dueInRun = static_cast<long long>(elapsed * double(m_baud) / 10) + 1;
            const long long due =
                std::min<long long>(static_cast<long long>(bytes.size()), dueInRun - m_sentBefore);
            // due can be zero when a transfer follows straight on another: after 960 bytes at 9600
            // baud, the next byte is due at 1.0 s, so the loop sleeps first.
            if (due > static_cast<long long>(sent)) {
                m_line.write(std::string_view(bytes).substr(sent, size_t(due) - sent));
                sent = size_t(due);
                continue;
            }
            // Until the next byte is due, and no longer.
            const double nextAt =
                double(m_sentBefore + static_cast<long long>(sent)) * 10 / double(m_baud);
            std::this_thread::sleep_until(
                m_start + duration_cast<steady_clock::duration>(duration<double>(nextAt)));
        }
        m_sentBefore += static_cast<long long>(bytes.size());
    }

    // A pause on the line: the clock moves on without bytes.
    void pause(double seconds)
    {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        // Moving the start keeps the pause out of the elapsed time. Otherwise a 2 s pause at 9600
        // baud would make 1920 bytes due at once afterwards. An unstarted clock needs no shift.
        if (m_started) {
            m_start += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds));
        }
    }

private:
    ostra::PseudoTerminal &m_line;
    long m_baud = 0;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_start;
    long long m_sentBefore = 0;
};

void waitForTheListener(const ostra::PseudoTerminal &line, bool waitKey)
{
    if (waitKey) {
        std::fprintf(stderr, "ostra12-sim: press Enter to send\n");
        std::string ignored;
        // End of input also ends the wait, so with stdin closed or empty the sending starts at
        // once.
        std::getline(std::cin, ignored);
        return;
    }
    // The hour is only the length of one wait. A false result starts another, so there is no
    // overall time limit.
    while (!line.waitForListener(std::chrono::hours(1))) {
    }
}

void sendGeneratedTransfers(PacedSender &sender, const Options &options)
{
    ostra::TransferMaker maker(options.seed);
    std::mt19937 noiseSource(options.seed);
    for (long long i = 0; i < options.transfers; ++i) {
        // Pauses fall between transfers only: three transfers have two pauses, with none before
        // the first or after the last.
        if (i > 0 && options.interval > 0) {
            sender.pause(options.interval);
        }
        std::string bytes;
        for (int k = 0; k < options.noise; ++k) {
            const char c = static_cast<char>(noiseSource());
            // The markers start with 'S' and 'E', so replacing those two letters is enough, even
            // where noise runs into the "START" behind it.
            bytes.push_back(c == 'S' || c == 'E' ? 's' : c); // no marker can form
        }
        sender.send(bytes + maker.transfer(options.records));
    }
}

int simulate(const Options &options)
{
    // Read before the terminal is opened or linked, because readCapture() exits the process on
    // failure and would leave a link behind.
    const std::string capture =
        options.capture.isEmpty() ? std::string() : readCapture(options.capture);
    ostra::PseudoTerminal line;
    std::printf("%s\n", line.serialPath().c_str());
    if (options.link != 0) {
        ComLink::make(options.link, line.serialPath());
    }
    // When stdout is a pipe the path can sit in the buffer until here, so a script that reads it
    // finds the Com link already made.
    std::fflush(stdout);

    // With nothing to send there is only the line itself, held open for --hold seconds.
    const bool nothingToSend = options.capture.isEmpty() && options.transfers == 0;
    if (!nothingToSend) {
        waitForTheListener(line, options.waitKey);
        PacedSender sender(line, options.baud);
        if (!options.capture.isEmpty()) {
            sender.send(capture);
        } else {
            sendGeneratedTransfers(sender, options);
        }
        // Running out of --linger is not treated as an error; the status is still 0. The seconds
        // become whole milliseconds, so 2.5 gives 2500.
        line.waitUntilDrained(std::chrono::milliseconds(static_cast<long>(options.linger * 1000)));
    }
    // The terminal is a local of this function, so it stays open through this sleep and goes away
    // on return.
    std::this_thread::sleep_for(std::chrono::duration<double>(options.hold));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app);
    // Stays 1 when simulate() throws.
    int status = 1;
    try {
        status = simulate(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ostra12-sim: %s\n", e.what());
    }
    // Placed after the catch so that the link is undone on success and on failure alike. Without a
    // link it does nothing.
    ComLink::undo();
    return status;
}
