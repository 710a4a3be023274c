/*
 * Turns a block, a 16-byte header slot followed by 16-byte record slots, into records and
 * fixed-layout report lines. checkBlockLength comes before any decoding, so that recordsIn and
 * recordOf read only slots inside the given length. decodeRecords collects Record values to be
 * formatted later, while decodeBlock formats each one at once and hands it to a sink, whose line
 * count supplies the number. Decoded records and fields read back from elsewhere both go through
 * appendColumns, which keeps their lines alike. Nothing is remembered between calls.
 */
#include "BlockDecoder.h"

#include <algorithm>
#include <array>

namespace ostra {
namespace {

// Windows-1256 bytes of the letters that the high nibble of record byte 1 selects; 0 = no letter.
constexpr std::array<char, 16> kLetterByCode = {
    0,
    static_cast<char>(0xCF), // dal
    static_cast<char>(0xCC), // jim
    static_cast<char>(0xC8), // beh
    static_cast<char>(0xD8), // tah
    static_cast<char>(0xD5), // sad
    static_cast<char>(0xD3), // seen
    static_cast<char>(0xE1), // lam
    static_cast<char>(0xDE), // qaf
    static_cast<char>(0xDA), // ain
    static_cast<char>(0xE5), // heh
    static_cast<char>(0xE4), // noon
    static_cast<char>(0xE3), // meem
    0,
    0,
    0,
};

// Packed bytes hold two values: 0x3A is 3 in hi() and 10 in lo().
constexpr std::uint8_t hi(std::uint8_t b)
{
    return b >> 4;
}
constexpr std::uint8_t lo(std::uint8_t b)
{
    return b & 0x0F;
}

// Readings whose first byte is one of these were not taken.
constexpr bool isNoReading(std::uint8_t b)
{
    return b == 0xFF || b == 0xEE;
}

// Six nibbles, most significant first. Nibbles above 9 are not rejected: they count with their
// own weight, so the value may run to seven digits.
int readingValue(const std::uint8_t *b)
{
    if (isNoReading(b[0])) {
        return 0;
    }
    // The bytes 01 23 40 give 12340. The largest result is 1656665, from FE FF FF, so an int is
    // ample.
    return hi(b[0]) * 100000 + lo(b[0]) * 10000 + hi(b[1]) * 1000 + lo(b[1]) * 100 + hi(b[2]) * 10 +
           lo(b[2]);
}

// The two digits of v stand at offset 2 * v: 42 is at 84. This saves a division for every second
// digit.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// A report line is built in a fixed buffer: no allocation per line. The longest possible line
// (seven-digit readings, two-character time nibbles, a line number of 19 digits) fits easily.
class LineBuilder
{
public:
    // printf's "%N.Nd" for non-negative values: at least `width` digits, never truncated.
    void zeroPadded(std::int64_t signedValue, int width)
    {
        // A block's values are never negative.
        auto value = static_cast<std::uint64_t>(signedValue);
        // Counted first, because the digits are written backwards from the field's end. Zero
        // counts as one digit.
        int digits = 1;
        for (std::uint64_t rest = value / 10; rest != 0; rest /= 10) {
            ++digits;
        }
        const int total = digits > width ? digits : width;
        char *end = m_text + m_size + total;
        char *out = end;
        // 12340 at width 5 writes 40, then 23, and leaves 1 for the step below.
        while (value >= 100) { // two digits at a time
            const auto pair = static_cast<std::size_t>(value % 100) * 2;
            value /= 100;
            *--out = kDigitPairs[pair + 1];
            *--out = kDigitPairs[pair];
        }
        // At most two digits are left; a value of 0 also ends here and writes its single '0'.
        if (value >= 10) {
            const auto pair = static_cast<std::size_t>(value) * 2;
            *--out = kDigitPairs[pair + 1];
            *--out = kDigitPairs[pair];
        } else {
            *--out = static_cast<char>('0' + value);
        }
        // Fills what the width asks for beyond the digits: 7 at width 3 becomes 007.
        while (out != m_text + m_size) {
            *--out = '0';
        }
        // Moved only now, since the loops above use m_text + m_size as the start of the field.
        m_size += static_cast<std::size_t>(total);
    }

    void numberField(std::int64_t value, int width)
    {
        put(' ');
        zeroPadded(value, width);
    }

    // A nibble in decimal, on its own: 10 to 15 take two characters.
    void nibble(std::uint8_t value)
    {
        if (value >= 10) {
            put('1');
            value -= 10;
        }
        put(static_cast<char>('0' + value));
    }

    void put(char c) { m_text[m_size++] = c; }
    void append(std::string_view text)
    {
        for (const char c : text) {
            put(c);
        }
    }
    // A view into this builder's own buffer: it must be copied or used up before the builder goes
    // out of scope.
    std::string_view text() const { return {m_text, m_size}; }

private:
    // The longest line takes 90 characters: number 19, date 13, three readings of 8 with their
    // spaces, two times of 9, two codes of 4, identifier 6 and two more spaces. put() does not
    // check the size, so a new column must be added to this sum.
    char m_text[128];
    std::size_t m_size = 0;
};

// Identifier characters are the nibble added to '0', so 10-15 come out as ":;<=>?".
char identifierChar(std::uint8_t nibble)
{
    return static_cast<char>(0x30 + nibble);
}

// The marker is the first byte of the reading the time belongs to: a reading that was not taken
// has no time either. Only the hour's low six bits are compared, as its top two are no part of the
// time.
bool timeIsKnown(std::uint8_t readingMarker, std::uint8_t hour)
{
    return !isNoReading(readingMarker) && (hour & 0x3F) != 0x3F;
}

ReadingTime readingTime(std::uint8_t hour, std::uint8_t minute)
{
    // Hour 0x48 and minute 0x15 give 08:15: the mask drops the top two bits, leaving 0 for the
    // tens.
    return {static_cast<std::uint8_t>((hour >> 4) & 0x03), lo(hour), hi(minute), lo(minute)};
}

// Both pointers are into the same block: the header supplies the date for each of its records, and
// r must have a whole slot behind it.
Record recordOf(const std::uint8_t *header, const std::uint8_t *r)
{
    Record record;
    // High byte first: 05 6F is 5 * 256 + 111 = 1391.
    record.year = static_cast<std::uint16_t>(header[0] * 256u + header[1]);
    record.month = header[2];
    record.day = header[3];
    record.firstReading = readingValue(r + 3);
    record.firstTimeKnown = timeIsKnown(r[3], r[9]);
    // Filled in even when the time is unknown, so firstTimeKnown has to be looked at before it is
    // used; the second time works the same way.
    record.firstTime = readingTime(r[9], r[10]);
    record.secondReading = readingValue(r + 6);
    record.secondTimeKnown = timeIsKnown(r[6], r[11]);
    record.secondTime = readingTime(r[11], r[12]);
    // Never below 0, which LineBuilder::zeroPadded relies on: 12340 and 12300 give 40, the other
    // way round 0.
    record.difference =
        record.firstReading > record.secondReading ? record.firstReading - record.secondReading : 0;
    record.codeA = r[13];
    record.codeB = r[15];
    // The high nibble of byte 1 is left out here, as it selects the letter; appendIdentifier puts
    // that letter between the second and third of these.
    record.identifierCharacters = {identifierChar(hi(r[0])), identifierChar(lo(r[0])),
                                   identifierChar(lo(r[1])), identifierChar(hi(r[2])),
                                   identifierChar(lo(r[2]))};
    record.letterCode = hi(r[1]);
    record.letter = kLetterByCode[record.letterCode];
    // Keeps the whole slot, including byte 14, which no other field holds.
    std::copy(r, r + kSlotSize, record.raw.begin());
    return record;
}

void appendTime(LineBuilder &line, bool known, const ReadingTime &time)
{
    if (!known) {
        // As wide as a usual " 08:15", so the columns after it stay in line.
        line.append(" -----");
        return;
    }
    line.put(' ');
    line.nibble(time.hourTens);
    line.nibble(time.hourUnits);
    line.put(':');
    line.nibble(time.minuteTens);
    line.nibble(time.minuteUnits);
}

void appendIdentifier(LineBuilder &line, const Record &record)
{
    line.put(record.identifierCharacters[0]);
    line.put(record.identifierCharacters[1]);
    // Without this test a record with no letter would get a zero byte in its text; its identifier
    // has five characters instead of six.
    if (record.letter != 0) {
        line.put(record.letter);
    }
    line.put(record.identifierCharacters[2]);
    line.put(record.identifierCharacters[3]);
    line.put(record.identifierCharacters[4]);
}

// A line built in a std::string, for values that come from elsewhere than a block (an archive
// read back): any length, any sign.
class StringBuilder
{
public:
    void zeroPadded(std::int64_t value, int width)
    {
        // Negated as unsigned, because the most negative 64-bit value has no positive counterpart
        // in the signed type.
        const std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        std::string digits = std::to_string(magnitude);
        // The sign takes one place of the width: -42 at width 5 becomes -0042.
        if (value < 0) {
            m_text += '-';
            --width;
        }
        if (static_cast<int>(digits.size()) < width) {
            m_text.append(static_cast<std::size_t>(width) - digits.size(), '0');
        }
        m_text += digits;
    }
    void numberField(std::int64_t value, int width)
    {
        put(' ');
        zeroPadded(value, width);
    }
    void put(char c) { m_text += c; }
    void append(std::string_view text) { m_text += text; }
    // Moves the text out, so it has to be the last call on the builder.
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
};

// THE report line's columns after the line number: "1391/05/12 12340 08:15 ... 12ب345". Both a
// decoded record and a record read back from elsewhere are laid out here; `times` and
// `identifier` write what only they know how to.
template <typename Line, typename Times, typename Identifier>
void appendColumns(Line &line, std::int64_t year, std::int64_t month, std::int64_t day,
                   std::int64_t firstReading, std::int64_t secondReading, std::int64_t difference,
                   std::int64_t codeA, std::int64_t codeB, const Times &times,
                   const Identifier &identifier)
{
    line.zeroPadded(year, 4);
    line.put('/');
    line.zeroPadded(month, 2);
    line.put('/');
    line.zeroPadded(day, 2);
    line.numberField(firstReading, 5);
    // Argument 0 asks for the first time and 1 for the second. The callback writes its own leading
    // space, while the one before the identifier is written here.
    times(line, 0);
    line.numberField(secondReading, 5);
    times(line, 1);
    line.numberField(difference, 5);
    line.numberField(codeA, 3);
    line.numberField(codeB, 3);
    line.put(' ');
    identifier(line);
}

// A decoded record's columns.
void appendFields(LineBuilder &line, const Record &record)
{
    appendColumns(
        line, record.year, record.month, record.day, record.firstReading, record.secondReading,
        record.difference, record.codeA, record.codeB,
        [&record](LineBuilder &out, int which) {
            appendTime(out, which == 0 ? record.firstTimeKnown : record.secondTimeKnown,
                       which == 0 ? record.firstTime : record.secondTime);
        },
        [&record](LineBuilder &out) { appendIdentifier(out, record); });
}

// Needs a length that checkBlockLength has accepted, since it reads byte 4. With 7 in that byte
// and 64 bytes, 8 records are announced but 3 are present, so 3 are read.
std::int64_t recordsIn(const std::uint8_t *block, std::int64_t length)
{
    const std::int64_t counted = std::int64_t{block[4]} + 1;
    const std::int64_t present = length / kSlotSize - 1;
    return std::min(counted, present);
}

} // namespace

BlockVerdict checkBlockLength(std::int64_t length)
{
    // Tested first, so 300 bytes are reported as not whole slots although they are too long as
    // well. 272 bytes are too long; 0 and 16 are too short.
    if (length % kSlotSize != 0) {
        return BlockVerdict::NotWholeSlots;
    }
    if (length > kMaxBlockLength) {
        return BlockVerdict::TooLong;
    }
    if (length < kMinBlockLength) {
        return BlockVerdict::TooShort;
    }
    return BlockVerdict::Decoded;
}

namespace {

// Each rejection reason's words, in the order of BlockVerdict: a few words for the counters, and
// what follows "N bytes" in a sentence for the operator.
struct VerdictWords
{
    const char *reason;
    const char *sentence;
};
// Looked up by the verdict's number, so the rows must stay in the order of the enumerators.
constexpr std::array<VerdictWords, kBlockVerdictCount> kVerdictWords = {{
    {"", " decoded"},
    {"not a whole number of 16-byte slots", " is not a whole number of 16-byte slots"},
    {"too long", " is too long (at most 256: a header and 15 records)"},
    {"too short", " is too short (at least 32: a header and one record)"},
}};

// Rows missing from the table are filled with null pointers, which this finds at compile time once
// kBlockVerdictCount has grown. It cannot notice rows in the wrong order.
constexpr bool everyVerdictHasWords()
{
    for (const VerdictWords &words : kVerdictWords) {
        if (words.reason == nullptr || words.sentence == nullptr) {
            return false;
        }
    }
    return true;
}
static_assert(everyVerdictHasWords(), "a new BlockVerdict needs its row in kVerdictWords");

const VerdictWords &wordsOf(BlockVerdict verdict)
{
    const auto index = static_cast<std::size_t>(verdict);
    // A value outside the enumeration falls back to row 0 instead of reading past the table.
    return kVerdictWords[index < kBlockVerdictCount ? index : 0];
}

} // namespace

// Points to a string literal, so it stays valid and must not be freed. It is empty for Decoded.
const char *rejectionReason(BlockVerdict verdict)
{
    return wordsOf(verdict).reason;
}

// For 40 bytes it gives "40 bytes is not a whole number of 16-byte slots".
std::string describeVerdict(BlockVerdict verdict, std::int64_t length)
{
    return std::to_string(length) + (length == 1 ? " byte" : " bytes") + wordsOf(verdict).sentence;
}

// Appends to what records already holds; a rejected block leaves it untouched.
BlockVerdict decodeRecords(const std::uint8_t *block, std::int64_t length,
                           std::vector<Record> &records)
{
    const BlockVerdict verdict = checkBlockLength(length);
    if (verdict != BlockVerdict::Decoded) {
        return verdict;
    }
    const std::int64_t count = recordsIn(block, length);
    // Slot 0 is the header, so the records start at 1 and count itself is included.
    for (std::int64_t i = 1; i <= count; ++i) {
        records.push_back(recordOf(block, block + i * kSlotSize));
    }
    return verdict;
}

std::string formatReportLine(const Record &record, std::int64_t lineNumber)
{
    LineBuilder line;
    line.zeroPadded(lineNumber, 5);
    line.put(' ');
    appendFields(line, record);
    return std::string(line.text());
}

// Uses StringBuilder because the times and the identifier arrive as text of unknown length, which
// LineBuilder's fixed buffer could not take.
std::string formatReportLine(const ReportFields &fields, std::int64_t lineNumber)
{
    StringBuilder line;
    line.zeroPadded(lineNumber, 5);
    line.put(' ');
    appendColumns(
        line, fields.year, fields.month, fields.day, fields.firstReading, fields.secondReading,
        fields.difference, fields.codeA, fields.codeB,
        [&fields](StringBuilder &out, int which) {
            const std::string_view time = which == 0 ? fields.firstTime : fields.secondTime;
            out.put(' ');
            // An empty time stands for an unknown one and gets the same dashes that appendTime
            // writes.
            out.append(time.empty() ? std::string_view("-----") : time);
        },
        [&fields](StringBuilder &out) { out.append(fields.identifier); });
    return line.take();
}

// The report line without its number, so the same record gives the same text wherever it appears.
// Byte 14 is not in it: slots that differ only there have the same identity.
std::string recordIdentity(const Record &record)
{
    LineBuilder line;
    appendFields(line, record);
    return std::string(line.text());
}

std::string identifierText(const Record &record)
{
    LineBuilder line;
    appendIdentifier(line, record);
    return std::string(line.text());
}

BlockVerdict decodeBlock(const std::uint8_t *block, std::int64_t length, ReportLineSink &log)
{
    const BlockVerdict verdict = checkBlockLength(length);
    if (verdict != BlockVerdict::Decoded) {
        return verdict;
    }
    const std::int64_t count = recordsIn(block, length);
    for (std::int64_t i = 1; i <= count; ++i) {
        const Record record = recordOf(block, block + i * kSlotSize);
        LineBuilder line;
        // Asked anew for each record, so the numbers rise only if the sink counts each line it is
        // given.
        line.zeroPadded(log.lineCount() + 1, 5);
        line.put(' ');
        appendFields(line, record);
        // The view ends with this round of the loop, so a sink that keeps the line has to copy it.
        log.appendLine(line.text());
    }
    return verdict;
}

// The collector starts from linesInLog so that the numbering carries on from an existing log. The
// verdict is not passed on: a rejected block just adds no lines.
std::vector<std::string> decodeBlockLines(const std::uint8_t *block, std::int64_t length,
                                          std::int64_t linesInLog)
{
    CollectedLines collector(linesInLog);
    decodeBlock(block, length, collector);
    return collector.takeLines();
}

} // namespace ostra
