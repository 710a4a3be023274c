/*
 * Turns Windows-1256 bytes into UTF-8: each byte picks a UTF-16 unit from an included table, which
 * is then written as one, two or three bytes.
 */
#include "Utf8Lines.h"

namespace ostra {
namespace {
#include "Windows1256Tables.inc"
} // namespace

std::string utf8OfWindows1256(std::string_view windows1256)
{
    std::string utf8;
    utf8.reserve(windows1256.size() + 8);
    for (const char byte : windows1256) {
        // Where char is signed, bytes from 0x80 up would be negative indexes without this cast.
        const char16_t unit = kDecodeTable[static_cast<unsigned char>(byte)];
        if (unit < 0x80) {
            utf8.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else { // every character of the code page is in the Basic Multilingual Plane
            utf8.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return utf8;
}

} // namespace ostra
