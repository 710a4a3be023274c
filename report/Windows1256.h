#pragma once
// The report's text is Windows-1256 on the line and in files, Unicode in the view.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

namespace ostra {

QString fromWindows1256(std::string_view bytes);

// The text in Windows-1256, or nothing when it holds a character that the code page cannot
// represent: a save must never put a silent "?" in its place.
std::optional<QByteArray> toWindows1256(const QString &text);

} // namespace ostra
