#pragma once
// A report log that goes to a stream instead of a view: the command-line tools' report.

#include "BlockDecoder.h"
#include "ReceivePath.h"

#include <cstdio>
#include <string>

namespace ostra {

class StreamReport : public ReportLineSink
{
public:
    // utf8: UTF-8 with LF line ends for a terminal; otherwise the bytes of a saved report.
    StreamReport(std::FILE *out, bool utf8) : m_out(out), m_utf8(utf8) {}

    std::int64_t lineCount() const override { return m_lines; }
    void appendLine(std::string_view line) override;

private:
    std::FILE *m_out = nullptr;
    bool m_utf8 = false;
    std::int64_t m_lines = 0;
};

// "1234 bytes read, 3 transfers decoded, 45 lines, 1 block rejected (1 not a whole number of
// 16-byte slots)"
std::string describeCounters(const ReceiveCounters &counters);

} // namespace ostra
