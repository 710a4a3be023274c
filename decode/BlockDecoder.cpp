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

constexpr std::uint8_t hi(std::uint8_t b) { return b >> 4; }
constexpr std::uint8_t lo(std::uint8_t b) { return b & 0x0F; }

// Readings whose first byte is one of these were not taken.
constexpr bool isNoReading(std::uint8_t b) { return b == 0xFF || b == 0xEE; }

// Six nibbles, most significant first. Nibbles above 9 are not rejected: they count with their
// own weight, so the value may run to seven digits.
int readingValue(const std::uint8_t *b)
{
    if (isNoReading(b[0])) {
        return 0;
    }
    return hi(b[0]) * 100000 + lo(b[0]) * 10000 + hi(b[1]) * 1000 + lo(b[1]) * 100 +
           hi(b[2]) * 10 + lo(b[2]);
}

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                               "34353637383940414243444546474849505152535455565758596061626364656667"
                               "6869707172737475767778798081828384858687888990919293949596979899";

// A report line is built in a fixed buffer: no allocation per line. The longest possible line
// (seven-digit readings, two-character time nibbles, a line number of 19 digits) fits easily.
class LineBuilder
{
public:
    // printf's "%N.Nd" for non-negative values: at least `width` digits, never truncated.
    void zeroPadded(std::uint64_t value, int width)
    {
        int digits = 1;
        for (std::uint64_t rest = value / 10; rest != 0; rest /= 10) {
            ++digits;
        }
        const int total = digits > width ? digits : width;
        char *end = m_text + m_size + total;
        char *out = end;
        while (value >= 100) { // two digits at a time
            const auto pair = static_cast<std::size_t>(value % 100) * 2;
            value /= 100;
            *--out = kDigitPairs[pair + 1];
            *--out = kDigitPairs[pair];
        }
        if (value >= 10) {
            const auto pair = static_cast<std::size_t>(value) * 2;
            *--out = kDigitPairs[pair + 1];
            *--out = kDigitPairs[pair];
        } else {
            *--out = static_cast<char>('0' + value);
        }
        while (out != m_text + m_size) {
            *--out = '0';
        }
        m_size += static_cast<std::size_t>(total);
    }

    void numberField(std::uint64_t value, int width)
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

    void timeField(std::uint8_t readingMarker, std::uint8_t hour, std::uint8_t minute)
    {
        if (isNoReading(readingMarker) || (hour & 0x3F) == 0x3F) {
            append(" -----");
            return;
        }
        put(' ');
        nibble((hour >> 4) & 0x03); // bits 7-6 carry nothing we show
        nibble(lo(hour));
        put(':');
        nibble(hi(minute));
        nibble(lo(minute));
    }

    void put(char c) { m_text[m_size++] = c; }
    void append(std::string_view text)
    {
        for (const char c : text) {
            put(c);
        }
    }
    std::string_view text() const { return {m_text, m_size}; }

private:
    char m_text[128];
    std::size_t m_size = 0;
};

// Identifier characters are the nibble added to '0', so 10-15 come out as ":;<=>?".
char identifierChar(std::uint8_t nibble) { return static_cast<char>(0x30 + nibble); }

void appendRecordLine(ReportLineSink &log, std::string_view date, const std::uint8_t *r)
{
    LineBuilder line;
    line.zeroPadded(static_cast<std::uint64_t>(log.lineCount() + 1), 5);
    line.put(' ');
    line.append(date);

    const int first = readingValue(r + 3);
    const int second = readingValue(r + 6);
    line.numberField(static_cast<std::uint64_t>(first), 5);
    line.timeField(r[3], r[9], r[10]);
    line.numberField(static_cast<std::uint64_t>(second), 5);
    line.timeField(r[6], r[11], r[12]);
    line.numberField(first > second ? static_cast<std::uint64_t>(first - second) : 0, 5);
    line.numberField(r[13], 3);
    line.numberField(r[15], 3);

    line.put(' ');
    line.put(identifierChar(hi(r[0])));
    line.put(identifierChar(lo(r[0])));
    if (const char letter = kLetterByCode[hi(r[1])]; letter != 0) {
        line.put(letter);
    }
    line.put(identifierChar(lo(r[1])));
    line.put(identifierChar(hi(r[2])));
    line.put(identifierChar(lo(r[2])));
    log.appendLine(line.text());
}

LineBuilder formatDate(const std::uint8_t *header)
{
    LineBuilder date;
    date.zeroPadded(header[0] * 256u + header[1], 4);
    date.put('/');
    date.zeroPadded(header[2], 2);
    date.put('/');
    date.zeroPadded(header[3], 2);
    return date;
}

} // namespace

BlockVerdict checkBlockLength(std::int64_t length)
{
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

const char *rejectionReason(BlockVerdict verdict)
{
    switch (verdict) {
    case BlockVerdict::Decoded:
        return "";
    case BlockVerdict::NotWholeSlots:
        return "not a whole number of 16-byte slots";
    case BlockVerdict::TooLong:
        return "too long";
    case BlockVerdict::TooShort:
        return "too short";
    }
    return "";
}

std::string describeVerdict(BlockVerdict verdict, std::int64_t length)
{
    std::string bytes = std::to_string(length) + (length == 1 ? " byte" : " bytes");
    switch (verdict) {
    case BlockVerdict::Decoded:
        return bytes + " decoded";
    case BlockVerdict::NotWholeSlots:
        return bytes + " is not a whole number of 16-byte slots";
    case BlockVerdict::TooLong:
        return bytes + " is too long (at most 256: a header and 15 records)";
    case BlockVerdict::TooShort:
        return bytes + " is too short (at least 32: a header and one record)";
    }
    return bytes;
}

BlockVerdict decodeBlock(const std::uint8_t *block, std::int64_t length, ReportLineSink &log)
{
    const BlockVerdict verdict = checkBlockLength(length);
    if (verdict != BlockVerdict::Decoded) {
        return verdict;
    }
    const LineBuilder date = formatDate(block);
    const std::int64_t counted = std::int64_t{block[4]} + 1;
    const std::int64_t present = length / kSlotSize - 1;
    const std::int64_t records = std::min(counted, present);
    for (std::int64_t i = 1; i <= records; ++i) {
        appendRecordLine(log, date.text(), block + i * kSlotSize);
    }
    return verdict;
}

std::vector<std::string> decodeBlockLines(const std::uint8_t *block, std::int64_t length,
                                          std::int64_t linesInLog)
{
    CollectedLines collector(linesInLog);
    decodeBlock(block, length, collector);
    return collector.takeLines();
}

} // namespace ostra
