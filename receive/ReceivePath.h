#pragma once
// The receive path shared by the window and the command-line tools: framing, decoding and the
// counters that tell the operator what the line has brought.

#include "BlockDecoder.h"
#include "ReceiveFraming.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostra {

struct ReceiveCounters
{
    std::uint64_t bytesReceived = 0;
    std::uint64_t linesProduced = 0;
    // Ended blocks by what became of them.
    std::array<std::uint64_t, kBlockVerdictCount> blocks{};

    std::uint64_t of(BlockVerdict verdict) const { return blocks[std::size_t(verdict)]; }
    std::uint64_t transfersDecoded() const { return of(BlockVerdict::Decoded); }
    std::uint64_t rejected() const;
};

// "1234 bytes read, 3 transfers decoded, 45 lines, 1 block rejected (1 not a whole number of
// 16-byte slots)": the operator's account of the line, in the window and from the tools alike.
std::string describeCounters(const ReceiveCounters &counters);

class ReceivePath
{
public:
    // One read of the port's input. True when a block has ended and decodeBlock() is due.
    bool receive(std::string_view read)
    {
        m_counters.bytesReceived += read.size();
        return m_framing.receive(read);
    }

    // Decodes the block that just ended into `log` and counts the outcome.
    BlockVerdict decodeEndedBlock(ReportLineSink &log);
    // The same as records, appended to `records`, for whoever numbers and keeps them.
    BlockVerdict decodeEndedBlock(std::vector<Record> &records);

    // A stretch of the line as it came, one read per byte: every block that ends in it is
    // decoded into `log`.
    void feed(std::string_view bytes, ReportLineSink &log)
    {
        for (const char &byte : bytes) {
            if (receive(std::string_view(&byte, 1))) {
                decodeEndedBlock(log);
            }
        }
    }

    // The line starts a new session (the device came back after it was unplugged): a transfer
    // cut off then is not joined to the next one.
    void startNewTransfer() { m_framing.startOver(); }
    // A transfer has begun and not ended.
    bool transferUnderWay() const { return m_framing.transferUnderWay(); }

    std::int64_t lastBlockLength() const { return m_framing.blockLength(); }
    const ReceiveCounters &counters() const { return m_counters; }

private:
    ReceiveFraming m_framing;
    ReceiveCounters m_counters;
};

} // namespace ostra
