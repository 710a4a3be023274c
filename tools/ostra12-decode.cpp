// ostra12-decode: turns a raw capture of the serial line into the report the window would show,
// through the same framing and decoder.
//
// Decoding a capture is plain C++ and needs nothing else: that is done here, without Qt, so that
// the program's memory stays a few MiB however long the input (Qt Core alone would take more
// than 9 MiB), as a saved report or with --utf8 for a terminal. Every other command line
// (listening with --com, --help, --version, a bad option) is handed as it stands to
// ostra12-listen, beside this program, which has Qt; so is everything for a Persian reader, whose
// messages come from the translation.

#include "CaptureDecoding.h"
#include "HandOver.h"
#include "Utf8Lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The capture to decode when the command line asks for nothing else: [--utf8] and "", "-" or
// one FILE.
bool plainCapture(int argc, char **argv, std::string &file, bool &utf8)
{
    file = "-";
    utf8 = argc > 1 && std::strcmp(argv[1], "--utf8") == 0;
    const int first = utf8 ? 2 : 1;
    if (argc > first + 1) {
        return false;
    }
    if (argc == first + 1) {
        const std::string arg = argv[first];
        if (arg != "-" && (arg.empty() || arg[0] == '-')) {
            return false;
        }
        file = arg;
    }
    return true;
}

// Whether the reader's language is Persian, as the window and ostra12-listen choose it: the
// LANGUAGE variable's first language when it names Persian or English, else the system's.
bool persianReader()
{
    const char *language = std::getenv("LANGUAGE");
    if (language != nullptr && (std::strncmp(language, "fa", 2) == 0)) {
        return true;
    }
    if (language != nullptr && (std::strncmp(language, "en", 2) == 0)) {
        return false;
    }
#ifdef _WIN32
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_PERSIAN;
#else
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::strncmp(value, "fa", 2) == 0;
        }
    }
    return false;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    std::string file;
    bool utf8 = false;
    if (!plainCapture(argc, argv, file, utf8) || persianReader()) {
        return ostra::handOver(argv, "ostra12-listen", "ostra12-decode");
    }
    return ostra::decodeCapture(file, utf8 ? ostra::utf8OfWindows1256 : nullptr);
}
