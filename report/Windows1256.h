#pragma once
// The report's text is Windows-1256 on the line and in files, Unicode in the view.
//
// Elsewhere both directions are table-driven (tables made from the code page and Windows' public
// best-fit data), so every build converts alike whatever converters its Qt has; on Windows the
// system's own code page 1256 converts, and the tests hold both to the same tables. Saving
// converts as Windows does: a character outside the code page takes its best fit
// from Windows' own table (Farsi Yeh becomes Arabic Yeh, Arabic-Indic digits become ASCII
// digits, presentation forms become their letters), and Persian digits become ASCII digits too.
// What has no byte at all is an error: a save must never put a silent "?" in its place.

#include "Error.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

namespace ostra {

QString fromWindows1256(std::string_view bytes);

// Appends the text's bytes to `out`. On a character the code page cannot represent, returns the
// index of its first UTF-16 unit in `text`; `out` then holds the bytes before it.
std::optional<qsizetype> appendWindows1256(QStringView text, QByteArray &out);

// The text in Windows-1256, or nothing when it holds a character that cannot be represented.
std::optional<QByteArray> toWindows1256(QStringView text);

// The character at `index` as a person reads it: the whole pair when it is a surrogate pair.
char32_t codePointAt(QStringView text, qsizetype index);

// What a save that meets such a character throws: "line 3 holds a character that Windows-1256
// cannot represent (U+4E2D)", with the detail the operator can act on: "Line 3 holds “中”
// (U+4E2D), which Windows-1256 cannot represent."
Error unrepresentableCharacter(qint64 line, char32_t codePoint);

} // namespace ostra
