// End to end through a pseudo-terminal: ostra12-sim --baud 0 feeds ostra12-decode --com, and we
// measure the listener: bytes per second received and decoded, lines lost (must be none), and
// CPU seconds (user plus system) per MB.
//
// usage: bench_endtoend [TRANSFERS]   (default 40000 transfers of 15 records, about 10 MB)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn so that both children inherit the XDG_CONFIG_HOME that main points at its
// temporary folder.
extern char **environ;

namespace {

// Returns without waiting; the caller must reap the child. Only standard output is redirected, so
// the child's error messages still reach the terminal.
pid_t spawn(const std::string &program, std::initializer_list<std::string> arguments, int stdoutFd)
{
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments);
    std::vector<char *> argv;
    // posix_spawn wants mutable, null-terminated pointers. They point into the strings of `args`,
    // which must not change or go away before the call.
    for (auto &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(program.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

int main(int argc, char **argv)
{
    const int transfers = argc > 1 ? std::atoi(argv[1]) : 40000;
    char folder[] = "/tmp/ostra12-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    const std::string out = std::string(folder) + "/report.txt";
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nullFd = ::open("/dev/null", O_WRONLY);

    const pid_t sim = spawn(OSTRA12_SIM_TOOL,
                            {"--link", "1", "--transfers", std::to_string(transfers), "--records",
                             "15", "--baud", "0", "--seed", "5"},
                            nullFd);
    ::usleep(300000); // the link is made before the simulator waits for its listener
    // Taken just before the listener starts, so its startup is part of the wall time but the
    // simulator's is not.
    const auto start = std::chrono::steady_clock::now();
    const pid_t decode =
        spawn(OSTRA12_DECODE_TOOL, {"--com", "1", "--transfers", std::to_string(transfers)}, outFd);
    int status = 0;
    // wait4 fills this for the listener alone, which keeps the simulator's CPU out of the figures.
    rusage usage{};
    ::wait4(decode, &status, 0, &usage);
    // Read before the simulator is waited for, so that its own ending does not lower the
    // throughput.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::waitpid(sim, nullptr, 0);

    // Calculated from the transfer count, not measured: 5 + 256 + 3 = 264 bytes a transfer, so
    // 40000 transfers make 10,560,000 bytes.
    const double bytes = transfers * (5.0 + 16 * 16 + 3);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                       usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    long lines = 0;
    if (FILE *report = std::fopen(out.c_str(), "rb")) {
        for (int c; (c = std::fgetc(report)) != EOF;) {
            lines += c == '\n';
        }
        std::fclose(report);
    }
    // One report line is expected for each record: 40000 transfers make 600,000 lines.
    const long expected = 15L * transfers;
    // A listener ended by a signal has no exit code and shows as -1.
    std::printf("transfers %d, bytes %.0f, listener exit %d\n", transfers, bytes,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("throughput        %.2f MB/s (wall %.2f s)\n", bytes / seconds / 1e6, seconds);
    std::printf("lines             %ld of %ld (%ld lost)\n", lines, expected, expected - lines);
    // Scaled to 10 MB: 0.528 s over 10,560,000 bytes prints as 0.500 s.
    std::printf("listener CPU      %.3f s user+system, %.3f s per 10 MB\n", cpu, cpu / bytes * 1e7);
    std::string cleanup = std::string("rm -rf ") + folder;
    // Extra lines fail the run just as lost ones do, and so does a failed cleanup; the listener's
    // own exit code is only printed.
    return std::system(cleanup.c_str()) == 0 && lines == expected ? 0 : 1;
}
