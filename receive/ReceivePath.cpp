/*
 * Decodes the block the framing has just completed, either into a log or into records, and keeps
 * the tallies that describeCounters() turns into a sentence. Both decoders must run after
 * receive() returns true and before the next call to it, while the block is still readable. Each
 * adds its output to the line count and one to the tally of its verdict.
 */
#include "ReceivePath.h"

namespace ostra {
namespace {

// Passes lines on to the real log and counts them.
class CountingSink : public ReportLineSink
{
public:
    explicit CountingSink(ReportLineSink &log) : m_log(log) {}
    std::int64_t lineCount() const override { return m_log.lineCount(); }
    void appendLine(std::string_view line) override
    {
        m_log.appendLine(line);
        ++m_appended;
    }
    std::uint64_t appended() const { return m_appended; }

private:
    ReportLineSink &m_log;
    std::uint64_t m_appended = 0;
};

} // namespace

BlockVerdict ReceivePath::decodeEndedBlock(ReportLineSink &log)
{
    // The wrapper counts only the lines this block appends, whatever the log held before.
    CountingSink counting(log);
    const BlockVerdict verdict =
        decodeBlock(m_framing.blockData(), m_framing.blockLength(), counting);
    m_counters.linesProduced += counting.appended();
    ++m_counters.blocks[std::size_t(verdict)];
    return verdict;
}

BlockVerdict ReceivePath::decodeEndedBlock(std::vector<Record> &records)
{
    // The vector may already hold records: 5 before and 12 after add 7 to the count.
    const std::size_t before = records.size();
    const BlockVerdict verdict =
        decodeRecords(m_framing.blockData(), m_framing.blockLength(), records);
    m_counters.linesProduced += records.size() - before;
    ++m_counters.blocks[std::size_t(verdict)];
    return verdict;
}

std::uint64_t ReceiveCounters::rejected() const
{
    std::uint64_t all = 0;
    for (const std::uint64_t n : blocks) {
        all += n;
    }
    // With 3 decoded and tallies of 1 and 2 for two other verdicts, the sum is 6 and 3 are
    // rejected.
    return all - transfersDecoded();
}

std::string describeCounters(const ReceiveCounters &counters)
{
    auto count = [](std::uint64_t n, const char *one, const char *many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    std::string text = count(counters.bytesReceived, "byte", "bytes") + " read, " +
                       count(counters.transfersDecoded(), "transfer", "transfers") + " decoded, " +
                       count(counters.linesProduced, "line", "lines") + ", " +
                       count(counters.rejected(), "block", "blocks") + " rejected";
    std::string reasons;
    for (std::size_t v = 0; v < kBlockVerdictCount; ++v) {
        const auto verdict = BlockVerdict(v);
        // Verdicts with a zero tally are left out, so the bracketed reasons add up to the rejected
        // count and vanish when it is zero.
        if (verdict != BlockVerdict::Decoded && counters.of(verdict) != 0) {
            reasons += (reasons.empty() ? "" : ", ") + std::to_string(counters.of(verdict)) + ' ' +
                       rejectionReason(verdict);
        }
    }
    if (!reasons.empty()) {
        text += " (" + reasons + ")";
    }
    return text;
}

} // namespace ostra
