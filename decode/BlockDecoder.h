#pragma once
// The device's dump block, and the report lines it gives.
//
// A block is a whole number of 16-byte slots: slot 0 is the header (date and record count), the
// slots after it are records. Each record the header counts becomes one fixed-column report line,
// in Windows-1256 bytes (the identifier carries one Arabic letter). This code knows nothing of
// serial ports or windows: it reads bytes and appends lines to whatever report log it is given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostra {

inline constexpr std::int64_t kSlotSize = 16;
inline constexpr std::int64_t kMinBlockLength = 2 * kSlotSize;  // a header and one record
inline constexpr std::int64_t kMaxBlockLength = 16 * kSlotSize; // a header and fifteen records

// Whether a block of a given length is decoded, and if not, why. A new reason is a new value
// here and its words in rejectionReason() and describeVerdict(); the counters follow.
enum class BlockVerdict { Decoded, NotWholeSlots, TooLong, TooShort };
inline constexpr std::size_t kBlockVerdictCount = 4;

// The reason in a few words, e.g. "too short"; empty for a decoded block.
const char *rejectionReason(BlockVerdict verdict);

BlockVerdict checkBlockLength(std::int64_t length);

// A sentence for the operator, e.g. "40 bytes is not a whole number of 16-byte slots".
std::string describeVerdict(BlockVerdict verdict, std::int64_t length);

// The report log as the decoder sees it. Line numbers continue from the lines it already holds,
// whoever put them there.
class ReportLineSink
{
public:
    virtual ~ReportLineSink() = default;
    virtual std::int64_t lineCount() const = 0;
    // One line of Windows-1256 bytes, without a line break.
    virtual void appendLine(std::string_view line) = 0;
};

// Lines as the decoder gives them, numbered after `linesBefore` lines, kept until they have gone
// where they must go first.
class CollectedLines : public ReportLineSink
{
public:
    explicit CollectedLines(std::int64_t linesBefore) : m_linesBefore(linesBefore) {}
    std::int64_t lineCount() const override
    {
        return m_linesBefore + static_cast<std::int64_t>(m_lines.size());
    }
    void appendLine(std::string_view line) override { m_lines.emplace_back(line); }
    const std::vector<std::string> &lines() const { return m_lines; }
    std::vector<std::string> takeLines() { return std::move(m_lines); }

private:
    std::int64_t m_linesBefore = 0;
    std::vector<std::string> m_lines;
};

// Decodes `length` bytes of `block` into `log`, one line per record, each numbered from the log's
// line count at the time it is appended. A block of the wrong length appends nothing. A header
// that counts more records than the block holds gives the records present; nothing past `length`
// is ever read.
BlockVerdict decodeBlock(const std::uint8_t *block, std::int64_t length, ReportLineSink &log);

// The same as a pure function: the lines a block gives after `linesInLog` existing lines.
std::vector<std::string> decodeBlockLines(const std::uint8_t *block, std::int64_t length,
                                          std::int64_t linesInLog);

inline std::vector<std::string> decodeBlockLines(std::string_view block, std::int64_t linesInLog)
{
    return decodeBlockLines(reinterpret_cast<const std::uint8_t *>(block.data()),
                            static_cast<std::int64_t>(block.size()), linesInLog);
}

} // namespace ostra
