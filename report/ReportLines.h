#pragma once
// Report files, the journal and the exports end every line with CR LF, as Windows writes text.

#include <QByteArray>

#include <string_view>

namespace ostra {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr qsizetype kLineEndSize = 2;

// `line` (Windows-1256 bytes, without a line end) and its CR LF.
inline void appendReportLine(QByteArray &out, std::string_view line)
{
    out.append(line.data(), qsizetype(line.size())).append(kLineEnd, kLineEndSize);
}

} // namespace ostra
