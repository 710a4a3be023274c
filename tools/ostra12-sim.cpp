// ostra12-sim: a simulated recording device on a pseudo-terminal, for when the real one is not at
// hand. It sends transfers as the device does ("START", the block, "END") and reads nothing.

#include "PortNames.h"
#include "PseudoTerminal.h"
#include "TransferMaker.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr const char *kUsage =
    "usage: ostra12-sim [--link N] [--capture FILE | --transfers K --records R --seed S]\n"
    "                   [--baud RATE] [--interval SECONDS] [--wait-key] [--linger SECONDS]\n"
    "                   [--hold SECONDS] [--noise BYTES]\n"
    "\n"
    "Opens a pseudo-terminal, prints the path of its serial end, waits until a listener opens\n"
    "it (or, with --wait-key, until Enter is pressed), sends, and exits once the listener has\n"
    "read everything (or --linger seconds have passed, default 5).\n"
    "\n"
    "  --link N           make the serial end Com N: the link comN in the settings folder\n"
    "  --capture FILE     send a raw capture exactly as it stands\n"
    "  --transfers K      send K generated transfers (default 1)\n"
    "  --records R        records in each generated transfer, 1 to 15 (default 15)\n"
    "  --seed S           seed of the generated records (default 1)\n"
    "  --baud RATE        pace the bytes as a line of RATE baud would, 10 bits a byte;\n"
    "                     0 sends as fast as the listener reads (default 9600)\n"
    "  --interval SECONDS pause between transfers (default 0)\n"
    "  --wait-key         wait for Enter instead of for the listener\n"
    "  --noise BYTES      send BYTES random bytes (never a marker) before each generated\n"
    "                     transfer, as a noisy line would\n"
    "  --hold SECONDS     keep the line open this long after sending (default 0: to the\n"
    "                     listener, the device goes away when the simulator exits)\n";

struct Options
{
    int link = 0;
    std::string capture;
    int transfers = 1;
    int records = 15;
    unsigned seed = 1;
    long baud = 9600;
    double interval = 0;
    bool waitKey = false;
    double linger = 5;
    double hold = 0;
    int noise = 0;
};

[[noreturn]] void usageError(const std::string &message)
{
    std::fprintf(stderr, "ostra12-sim: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

double number(int &i, int argc, char **argv, double min, double max)
{
    const std::string option = argv[i];
    if (++i >= argc) {
        usageError(option + " needs a value");
    }
    char *end = nullptr;
    const double value = std::strtod(argv[i], &end);
    if (end == argv[i] || *end != '\0' || value < min || value > max) {
        usageError(option + " takes a number from " + std::to_string(min) + " to " +
                   std::to_string(max) + ", not '" + argv[i] + "'");
    }
    return value;
}

Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--link") {
            o.link = static_cast<int>(number(i, argc, argv, 1, 255));
        } else if (arg == "--capture") {
            if (++i >= argc) {
                usageError("--capture needs a FILE");
            }
            o.capture = argv[i];
        } else if (arg == "--transfers") {
            o.transfers = static_cast<int>(number(i, argc, argv, 0, 1e9));
        } else if (arg == "--records") {
            o.records = static_cast<int>(number(i, argc, argv, 1, 15));
        } else if (arg == "--seed") {
            o.seed = static_cast<unsigned>(number(i, argc, argv, 0, 4294967295.0));
        } else if (arg == "--baud") {
            o.baud = static_cast<long>(number(i, argc, argv, 0, 4000000));
        } else if (arg == "--interval") {
            o.interval = number(i, argc, argv, 0, 86400);
        } else if (arg == "--linger") {
            o.linger = number(i, argc, argv, 0, 86400);
        } else if (arg == "--noise") {
            o.noise = static_cast<int>(number(i, argc, argv, 0, 1e6));
        } else if (arg == "--hold") {
            o.hold = number(i, argc, argv, 0, 86400);
        } else if (arg == "--wait-key") {
            o.waitKey = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            usageError("unknown argument '" + arg + "'");
        }
    }
    return o;
}

// Sends at the pace of the line: a byte takes 10 bit times.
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
        const auto start = steady_clock::now();
        size_t sent = 0;
        while (sent < bytes.size()) {
            const double elapsed = duration<double>(steady_clock::now() - start).count();
            const auto due = std::min(bytes.size(), static_cast<size_t>(elapsed * m_baud / 10) + 1);
            if (due > sent) {
                m_line.write(std::string_view(bytes).substr(sent, due - sent));
                sent = due;
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
    }

private:
    ostra::PseudoTerminal &m_line;
    long m_baud = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    try {
        std::string capture;
        if (!options.capture.empty()) {
            std::ifstream in(options.capture, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "ostra12-sim: cannot read %s\n", options.capture.c_str());
                return 2;
            }
            capture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        ostra::PseudoTerminal line;
        std::printf("%s\n", line.serialPath().c_str());
        if (options.link != 0) {
            const bool replaced = ostra::linkComPort(options.link, line.serialPath());
            std::fprintf(stderr, "ostra12-sim: %s%s now points at %s\n",
                         replaced ? "replaced the old link: " : "",
                         ostra::portLinkPath(options.link).toStdString().c_str(),
                         line.serialPath().c_str());
        }
        std::fflush(stdout);

        const bool nothingToSend = options.capture.empty() && options.transfers == 0;
        if (nothingToSend) {
            // Only the line itself: held open for --hold seconds.
        } else if (options.waitKey) {
            std::fprintf(stderr, "ostra12-sim: press Enter to send\n");
            std::string ignored;
            std::getline(std::cin, ignored);
        } else {
            while (!line.waitForListener(std::chrono::hours(1))) {
            }
        }

        PacedSender sender(line, options.baud);
        if (!options.capture.empty()) {
            sender.send(capture);
        } else {
            ostra::TransferMaker maker(options.seed);
            std::mt19937 noiseSource(options.seed);
            for (int i = 0; i < options.transfers; ++i) {
                if (i > 0 && options.interval > 0) {
                    std::this_thread::sleep_for(std::chrono::duration<double>(options.interval));
                }
                std::string bytes;
                for (int k = 0; k < options.noise; ++k) {
                    char c = static_cast<char>(noiseSource());
                    bytes.push_back(c == 'S' || c == 'E' ? 's' : c); // no marker can form
                }
                sender.send(bytes + maker.transfer(options.records));
            }
        }
        if (!nothingToSend) {
            line.waitUntilDrained(
                std::chrono::milliseconds(static_cast<long>(options.linger * 1000)));
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(options.hold));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ostra12-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
