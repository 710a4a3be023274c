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
#include "Utf8Lines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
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

// Runs ostra12-listen from this program's folder with the same command line.
int handOver(char **argv)
{
#ifdef _WIN32
    // The command line goes over exactly as it came, quoting and all, with its own name first.
    (void)argv;
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring listener(self, length);
    listener.resize(listener.find_last_of(L"\\/") + 1);
    listener += L"ostra12-listen.exe";
    std::wstring commandLine = ::GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES; // its output goes where this program's goes
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION process{};
    std::fflush(stdout);
    if (::CreateProcessW(listener.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         nullptr, &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 2;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return static_cast<int>(status);
    }
    std::fprintf(stderr, "ostra12-decode: cannot run ostra12-listen.exe beside it (error %lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
#else
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string listener = length > 0 ? std::string(self, size_t(length)) : std::string(argv[0]);
    listener.resize(listener.find_last_of('/') + 1);
    listener += "ostra12-listen";
    ::execv(listener.c_str(), argv);
    std::fprintf(stderr, "ostra12-decode: cannot run %s: %s\n", listener.c_str(),
                 std::strerror(errno));
#endif
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string file;
    bool utf8 = false;
    if (!plainCapture(argc, argv, file, utf8) || persianReader()) {
        return handOver(argv);
    }
    return ostra::decodeCapture(file, utf8 ? ostra::utf8OfWindows1256 : nullptr);
}
