/*
 * Collects report lines in memory and writes them to a descriptor once the buffer is full or
 * flush() is called; nothing flushes on destruction, so the owner must make the last call.
 */
#include "StreamReport.h"

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ostra {

StreamReport::StreamReport(int fd, Utf8Converter utf8) : m_fd(fd), m_utf8(utf8)
{
    // The extra room lets a line cross the threshold without reallocating.
    m_buffer.reserve(kBufferSize + 1024);
}

void StreamReport::appendLine(std::string_view line)
{
    if (m_utf8 != nullptr) {
        m_buffer += m_utf8(line);
        m_buffer += '\n';
    } else {
        m_buffer.append(line);
        m_buffer.append("\r\n", 2);
    }
    ++m_lines;
    if (m_buffer.size() >= kBufferSize) {
        flush();
    }
}

void StreamReport::flush()
{
    size_t done = 0;
    // write() may take only part of the buffer, so go on from there.
    while (done < m_buffer.size()) {
        const auto written =
            ::write(m_fd, m_buffer.data() + done, static_cast<unsigned>(m_buffer.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // Dropped before throwing, so a later flush() does not send these bytes again.
            m_buffer.clear();
            const std::string reason = std::strerror(written < 0 ? errno : EIO);
            throw Error("cannot write the report: " + reason, reason);
        }
        done += static_cast<size_t>(written);
    }
    m_buffer.clear();
}

} // namespace ostra
