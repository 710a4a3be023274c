// Fuzzes the receive path against a plain, unbounded model of the framing rules: whatever the
// stream, the bounded, tail-searching framing must hand over the same blocks and the decoder
// must give the same lines.
//
// Input: a byte stream. 0xFE n starts a read of (n % 8) characters (0 is an empty read); every
// other byte is a one-character read, as the port delivers them.

#include "BlockDecoder.h"
#include "ReceivePath.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The rules as written: keep everything, search the whole received text.
struct ModelFraming
{
    std::vector<std::uint8_t> buffer;
    std::string text;
    std::vector<std::string> lines;

    void receive(const std::string &read)
    {
        buffer.push_back(read.empty() ? 0 : static_cast<std::uint8_t>(read[0]));
        text += read;
        if (text.find("START") != std::string::npos) {
            text.clear();
            buffer.clear();
        }
        if (text.find("END") != std::string::npos) {
            const auto length = static_cast<std::int64_t>(buffer.size()) - 3;
            buffer.resize(buffer.size() +
                          3); // a model may read its own padding, never the real thing
            for (auto &line : ostra::decodeBlockLines(buffer.data(), length,
                                                      static_cast<std::int64_t>(lines.size()))) {
                lines.push_back(std::move(line));
            }
            text.clear();
            buffer.clear();
        }
    }
};

struct CollectingLog : ostra::ReportLineSink
{
    std::vector<std::string> lines;
    std::int64_t lineCount() const override { return static_cast<std::int64_t>(lines.size()); }
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ostra::ReceivePath path;
    CollectingLog log;
    ModelFraming model;
    for (std::size_t i = 0; i < size;) {
        std::string read;
        if (data[i] == 0xFE && i + 1 < size) {
            const std::size_t n = data[i + 1] % 8;
            i += 2;
            for (std::size_t k = 0; k < n && i < size; ++k) {
                read.push_back(static_cast<char>(data[i++]));
            }
        } else {
            read.push_back(static_cast<char>(data[i++]));
        }
        model.receive(read);
        if (path.receive(read)) {
            path.decodeEndedBlock(log);
        }
    }
    if (log.lines != model.lines) {
        std::abort();
    }
    return 0;
}
