/*
 * Decodes the block held by the framing into report lines and keeps the counters for it. The log
 * is wrapped in a CountingSink, so lines pass straight through while the number for this one block
 * is known afterwards, whatever the log held before.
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
        // Counted after the call, so a line whose append throws is left out.
        ++m_appended;
    }
    std::uint64_t appended() const { return m_appended; }

private:
    ReportLineSink &m_log;
    std::uint64_t m_appended = 0;
};

} // namespace

BlockVerdict ReceivePath::decodeBlock(ReportLineSink &log)
{
    CountingSink counting(log);
    const BlockVerdict verdict =
        ostra::decodeBlock(m_framing.blockData(), m_framing.blockLength(), counting);
    // Added whatever the verdict, so the total matches what reached the log.
    m_counters.linesProduced += counting.appended();
    switch (verdict) {
    case BlockVerdict::Decoded:
        ++m_counters.transfersDecoded;
        break;
    case BlockVerdict::NotWholeSlots:
        ++m_counters.rejectedNotWholeSlots;
        break;
    case BlockVerdict::TooLong:
        ++m_counters.rejectedTooLong;
        break;
    case BlockVerdict::TooShort:
        ++m_counters.rejectedTooShort;
        break;
    }
    return verdict;
}

} // namespace ostra
