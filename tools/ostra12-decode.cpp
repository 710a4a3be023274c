// ostra12-decode: turns a raw capture of the serial line into the report the window would show,
// through the same framing and decoder.

#include "ReceivePath.h"
#include "StreamReport.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: ostra12-decode [--utf8] [FILE]\n"
    "\n"
    "Decodes a raw capture of the serial line (FILE, or standard input when FILE is absent or\n"
    "\"-\") and writes the report as a saved report file holds it: Windows-1256, CR LF line ends.\n"
    "A summary goes to standard error.\n"
    "\n"
    "  --utf8   write UTF-8 with LF line ends, for reading in a terminal\n"
    "  --help   show this text\n";

struct Options
{
    bool utf8 = false;
    std::string file = "-";
};

[[noreturn]] void usageError(const std::string &message)
{
    std::fprintf(stderr, "ostra12-decode: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--utf8") {
            options.utf8 = true;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(argc, argv);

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
    std::fflush(stdout);
    std::fprintf(stderr, "ostra12-decode: %s\n",
                 ostra::describeCounters(receivePath.counters()).c_str());
    return 0;
}
