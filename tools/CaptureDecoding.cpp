#include "CaptureDecoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

std::string worded(const Wording &wording, const char *format)
{
    return wording.text != nullptr ? wording.text(format) : std::string(format);
}

} // namespace

void printSummary(const ReceiveCounters &counters, const Wording &wording)
{
    const std::string summary =
        wording.summary != nullptr ? wording.summary(counters) : describeCounters(counters);
    std::fprintf(stderr, "ostra12-decode: %s\n", summary.c_str());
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
        "ostra12-decode: " +
        worded(wording, QT_TRANSLATE_NOOP("CaptureDecoding", "cannot read %s: %s")) + "\n";
    const int fd = standardInput ? 0 : ::open(file.c_str(), O_RDONLY | O_BINARY);
    if (fd < 0) {
        std::fprintf(stderr, cannotRead.c_str(), name.c_str(), std::strerror(errno));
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
        const std::string format =
            "ostra12-decode: " +
            worded(wording, QT_TRANSLATE_NOOP("CaptureDecoding", "cannot write the report: %s")) +
            "\n";
        std::fprintf(stderr, format.c_str(), e.detailUtf8().c_str());
        printSummary(receivePath.counters(), wording);
        return 1;
    }
    if (!standardInput) {
        ::close(fd);
    }
    if (readErrno != 0) {
        std::fprintf(stderr, cannotRead.c_str(), name.c_str(), std::strerror(readErrno));
        const std::string cutShort =
            "ostra12-decode: " +
            worded(wording, QT_TRANSLATE_NOOP("CaptureDecoding",
                                              "the input was cut short after %llu bytes")) +
            "\n";
        std::fprintf(stderr, cutShort.c_str(),
                     static_cast<unsigned long long>(receivePath.counters().bytesReceived));
        printSummary(receivePath.counters(), wording);
        return 2;
    }
    printSummary(receivePath.counters(), wording);
    return 0;
}

} // namespace ostra
