#pragma once
// The device's dump block, the records it holds, and the report lines they give.
//
// A block is a whole number of 16-byte slots: slot 0 is the header (date and record count), the
// slots after it are records. Each record the header counts is a Record value; formatted, it is
// one fixed-column report line in Windows-1256 bytes (the identifier carries one Arabic letter).
// This code knows nothing of serial ports or windows.

#include <array>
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
// here (before Count) and a row of its words in kVerdictWords; the counters follow.
enum class BlockVerdict
{
    Decoded,
    NotWholeSlots,
    TooLong,
    TooShort,
    Count
};
inline constexpr std::size_t kBlockVerdictCount = static_cast<std::size_t>(BlockVerdict::Count);

// The reason in a few words, e.g. "too short"; empty for a decoded block.
const char *rejectionReason(BlockVerdict verdict);

// The time a reading was taken, as the record's nibbles hold it ("08:15"). A nibble above 9 is
// shown as its two digits, as the device's own report does.
struct ReadingTime
{
    std::uint8_t hourTens = 0; // 0-3: bits 7-6 of the hour byte carry nothing shown
    std::uint8_t hourUnits = 0;
    std::uint8_t minuteTens = 0;
    std::uint8_t minuteUnits = 0;
};

// One weighing as the device records it in a 16-byte slot.
struct Record
{
    // The block's date as the device sent it (Persian calendar; not checked).
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    // Readings of six nibbles (nibbles above 9 count with their own weight, up to seven digits);
    // 0 when not taken. A time is there only when its reading was taken at a known time.
    std::int32_t firstReading = 0;
    bool firstTimeKnown = false;
    ReadingTime firstTime;
    std::int32_t secondReading = 0;
    bool secondTimeKnown = false;
    ReadingTime secondTime;
    std::int32_t difference = 0; // first less second, never below 0
    std::uint8_t codeA = 0;
    std::uint8_t codeB = 0;
    // The identifier: two characters, the letter (0: none), three characters. Characters are
    // '0' plus a nibble, so 10-15 are ":;<=>?"; the letter is its Windows-1256 byte.
    std::array<char, 5> identifierCharacters{};
    std::uint8_t letterCode = 0; // the high nibble of byte 1 that selects the letter
    char letter = 0;
    std::array<std::uint8_t, 16> raw{};
};

// The records of a block that decodes, in order; nothing for one that does not.
BlockVerdict decodeRecords(const std::uint8_t *block, std::int64_t length,
                           std::vector<Record> &records);

// The record as the report's fixed-column line numbered `lineNumber` (at least five digits),
// Windows-1256 bytes, without a line break.
std::string formatReportLine(const Record &record, std::int64_t lineNumber);
// A record's columns as values read back from elsewhere (the archive): numbers, the times as the
// report writes them ("08:15"; empty when there is none) and the identifier in Windows-1256.
struct ReportFields
{
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t firstReading = 0;
    std::string_view firstTime;
    std::int64_t secondReading = 0;
    std::string_view secondTime;
    std::int64_t difference = 0;
    std::int64_t codeA = 0;
    std::int64_t codeB = 0;
    std::string_view identifier;
};
// The same line laid out by the same code from those values.
std::string formatReportLine(const ReportFields &fields, std::int64_t lineNumber);
// The same line without its number and the space after it: what makes a weighing the same one
// wherever it was read from.
std::string recordIdentity(const Record &record);
// "12ب345" in Windows-1256: the identifier as the report writes it.
std::string identifierText(const Record &record);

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
