#include "CaptureDecoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <vector>

// The texts are marked for the translation; the plain decoder has no Qt and says them as they are.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#define O_BINARY 0
#endif

namespace ostra {
namespace {

// Bytes read from the input at a time: large reads keep the cost per byte low, and a pipe
// returns what it has at once, so a live line still shows each transfer as it ends.
constexpr std::size_t kReadChunk = 1 << 20;

// `format` with %1, %2, ... replaced by `values` in one pass: a translation may reorder them,
// drop one or carry a stray '%' without harm (it is never a printf format).
std::string filled(const std::string &format, std::initializer_list<std::string> values)
{
    std::string out;
    for (std::size_t at = 0; at < format.size(); ++at) {
        const char next = at + 1 < format.size() ? format[at + 1] : '\0';
        const std::size_t index = static_cast<std::size_t>(next - '1');
        if (format[at] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            out += *(values.begin() + index);
            ++at;
        } else {
            out += format[at];
        }
    }
    return out;
}

// One line to standard error, after the tool's name.
void say(const std::string &line)
{
    std::fprintf(stderr, "ostra12-decode: %s\n", line.c_str());
}

std::string worded(const Wording &wording, const char *format)
{
    return wording.text != nullptr ? wording.text(format) : std::string(format);
}

} // namespace

void printSummary(const ReceiveCounters &counters, const Wording &wording)
{
    const std::string summary =
        wording.summary != nullptr ? wording.summary(counters) : describeCounters(counters);
    say(summary);
}

int decodeCapture(const std::string &file, StreamReport::Utf8Converter utf8, const Wording &wording)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // the report's CR LF go out as they are
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    const bool standardInput = file == "-";
    const std::string name =
        standardInput ? worded(wording, QT_TRANSLATE_NOOP("CaptureDecoding", "standard input"))
                      : file;
    const std::string cannotRead =
        worded(wording, QT_TRANSLATE_NOOP("CaptureDecoding", "cannot read %1: %2"));
    const int fd = standardInput ? 0 : ::open(file.c_str(), O_RDONLY | O_BINARY);
    if (fd < 0) {
        say(filled(cannotRead, {name, std::strerror(errno)}));
        return 2;
    }
    ReceivePath receivePath;
    StreamReport report(1, utf8);
    std::vector<char> chunk(kReadChunk);
    int readErrno = 0;
    try {
        while (true) {
            const auto got = ::read(fd, chunk.data(), static_cast<unsigned>(chunk.size()));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                readErrno = got < 0 ? errno : 0;
                break;
            }
            receivePath.feed(std::string_view(chunk.data(), static_cast<size_t>(got)), report);
            report.flush();
        }
    } catch (const Error &e) {
        say(filled(
            worded(wording, QT_TRANSLATE_NOOP("CaptureDecoding", "cannot write the report: %1")),
            {e.detailUtf8()}));
        printSummary(receivePath.counters(), wording);
        return 1;
    }
    if (!standardInput) {
        ::close(fd);
    }
    if (readErrno != 0) {
        say(filled(cannotRead, {name, std::strerror(readErrno)}));
        say(filled(worded(wording, QT_TRANSLATE_NOOP("CaptureDecoding",
                                                     "the input was cut short after %1 bytes")),
                   {std::to_string(receivePath.counters().bytesReceived)}));
        printSummary(receivePath.counters(), wording);
        return 2;
    }
    printSummary(receivePath.counters(), wording);
    return 0;
}

} // namespace ostra
