/*
 * Finds the folder of the running executable, puts the sibling's name in place of its own and
 * starts that program with the original arguments. POSIX swaps the process image; Windows starts a
 * child, waits and passes on its exit status.
 */
#include "HandOver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace ostra {

int handOver(char **argv, const char *sibling, const char *who)
{
#ifdef _WIN32
    // The command line goes over exactly as it came, quoting and all, with its own name first.
    (void)argv;
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program(self, length);
    // Keeps the folder with its separator: "C:\tools\a.exe" becomes "C:\tools\".
    program.resize(program.find_last_of(L"\\/") + 1);
    for (const char *c = sibling; *c != '\0'; ++c) {
        program += wchar_t(static_cast<unsigned char>(*c));
    }
    program += L".exe";
    // A copy of its own, because CreateProcessW may modify the buffer it is given.
    std::wstring commandLine = ::GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES; // its output goes where this program's goes
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    // Passing TRUE for inheritance below hands over only handles that are themselves marked
    // inheritable.
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION process{};
    std::fflush(stdout);
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         nullptr, &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        // Stays 2, the failure status, if the exit code cannot be fetched.
        DWORD status = 2;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return static_cast<int>(status);
    }
    std::fprintf(stderr, "%s: cannot run %s.exe beside it (error %lu)\n", who, sibling,
                 static_cast<unsigned long>(::GetLastError()));
#else
    char self[PATH_MAX];
    // readlink() adds no terminating zero, so the length it returns bounds the string.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = length > 0 ? std::string(self, size_t(length)) : std::string(argv[0]);
    program.resize(program.find_last_of('/') + 1);
    program += sibling;
    // A successful execv() discards whatever stdio still holds.
    std::fflush(stdout);
    ::execv(program.c_str(), argv);
    // Reached only when execv() failed, since it does not return otherwise.
    std::fprintf(stderr, "%s: cannot run %s: %s\n", who, program.c_str(), std::strerror(errno));
#endif
    return 2;
}

} // namespace ostra
