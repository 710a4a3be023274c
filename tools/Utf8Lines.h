#pragma once
// A report line for a terminal: Windows-1256 bytes to UTF-8, in plain C++ from the same table the
// window reads the line through.

#include <string>
#include <string_view>

namespace ostra {

std::string utf8OfWindows1256(std::string_view windows1256);

} // namespace ostra
