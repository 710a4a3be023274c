#include "StreamReport.h"

#include "Windows1256.h"

namespace ostra {

void StreamReport::appendLine(std::string_view line)
{
    if (m_utf8) {
        const QByteArray utf8 = fromWindows1256(line).toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), m_out);
        std::fputc('\n', m_out);
    } else {
        std::fwrite(line.data(), 1, line.size(), m_out);
        std::fputs("\r\n", m_out);
    }
    ++m_lines;
}

std::string describeCounters(const ReceiveCounters &counters)
{
    auto count = [](std::uint64_t n, const char *one, const char *many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    std::string text = count(counters.bytesReceived, "byte", "bytes") + " read, " +
                       count(counters.transfersDecoded, "transfer", "transfers") + " decoded, " +
                       count(counters.linesProduced, "line", "lines") + ", " +
                       count(counters.rejected(), "block", "blocks") + " rejected";
    std::string reasons;
    auto reason = [&reasons](std::uint64_t n, const char *why) {
        if (n != 0) {
            reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + ' ' + why;
        }
    };
    reason(counters.rejectedTooShort, "too short");
    reason(counters.rejectedTooLong, "too long");
    reason(counters.rejectedNotWholeSlots, "not a whole number of 16-byte slots");
    if (!reasons.empty()) {
        text += " (" + reasons + ")";
    }
    return text;
}

} // namespace ostra
