#pragma once
// A report log that goes to a file descriptor instead of a view: the command-line tools' report.
// Lines gather in one large buffer that goes out in few, big writes; every write is checked.

#include "BlockDecoder.h"
#include "Error.h"
#include "ReceivePath.h"

#include <string>

namespace ostra {

class StreamReport : public ReportLineSink
{
public:
    static constexpr std::size_t kBufferSize = 1 << 20;

    // Turns a Windows-1256 line into UTF-8 text, for a terminal.
    using Utf8Converter = std::string (*)(std::string_view windows1256);

    // With a converter: UTF-8 with LF line ends; without one: the bytes of a saved report.
    StreamReport(int fd, Utf8Converter utf8 = nullptr);

    std::int64_t lineCount() const override { return m_lines; }
    // Throws Error, the system's reason its detail, when a full buffer cannot be written out.
    void appendLine(std::string_view line) override;
    // Writes out what is buffered. Throws Error.
    void flush();

private:
    int m_fd = -1;
    Utf8Converter m_utf8 = nullptr;
    std::int64_t m_lines = 0;
    std::string m_buffer;
};

} // namespace ostra
