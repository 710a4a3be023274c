// ostra12-decode against a plain C reference decoder (reference_decode) on the same capture:
// CPU time (user + system) of each, with the report going to /dev/null and into a pipe, and
// ostra12-decode's peak memory on a 16 MB capture, on 1 GB through a pipe, and on 10 s of
// /dev/zero. Both programs must give the same bytes; the figures are medians of five runs.
// usage: bench_decodetool [MEGABYTES]   (the capture's size, default 16)

#include "TransferMaker.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The two figures come from different sources: the CPU time from wait4 once the child has ended,
// the peak from /proc while it still runs.
struct Usage
{
    double cpuSeconds = 0;
    // Stays 0 if the child ends before the watcher catches it after its exec.
    long peakKiB = 0;
};

// The timed and memory runs use DevNull or Pipe; File keeps the bytes so that the two programs'
// reports can be compared.
enum class Output
{
    DevNull,
    Pipe,
    File
};

// Runs `program` with stdin from `inputFd` (or fed `feed` bytes `repeat` times through a pipe)
// and stdout as asked; `killAfter` > 0 ends it with SIGKILL after that many seconds.
Usage run(const char *program, int inputFd, Output output, const std::string &outputFile = {},
          const std::string *feed = nullptr, int repeat = 0, int killAfter = 0)
{
    // -1 marks an end that was never opened; the child's closing loop skips those.
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (feed != nullptr && ::pipe(toChild) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    if (output == Output::Pipe && ::pipe(fromChild) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    // The fork comes before the feeder, drainer and watcher threads are started, so the child is
    // copied from this function while none of them exists.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(feed != nullptr ? toChild[0] : inputFd, 0);
        int out = -1;
        if (output == Output::DevNull) {
            out = ::open("/dev/null", O_WRONLY);
        } else if (output == Output::File) {
            out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        } else {
            out = fromChild[1];
        }
        ::dup2(out, 1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        // The originals are closed once they are duplicated onto 0 and 1. A child still holding
        // the write end of its own input pipe would never see the end of its input.
        for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        ::execl(program, program, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    std::thread feeder;
    if (feed != nullptr) {
        ::close(toChild[0]);
        // Feeding needs a thread of its own: a pipe holds little, so writing from here would block
        // before the child's output was drained or its memory watched. Closing the write end
        // afterwards is what tells the child that its input is over.
        feeder = std::thread([&] {
            for (int i = 0; i < repeat; ++i) {
                // A write may take only part of the buffer, so `done` carries on from where the
                // last one stopped.
                size_t done = 0;
                while (done < feed->size()) {
                    const ssize_t n = ::write(toChild[1], feed->data() + done, feed->size() - done);
                    if (n <= 0) {
                        ::close(toChild[1]);
                        return;
                    }
                    done += size_t(n);
                }
            }
            ::close(toChild[1]);
        });
    }
    std::thread drainer;
    if (output == Output::Pipe) {
        ::close(fromChild[1]);
        // Without a reader the child would block on a full pipe and wait4 would never return. The
        // loop ends when the child's copy of the write end closes, which is why the parent closes
        // its own first.
        drainer = std::thread([&] {
            static char sink[1 << 16];
            while (::read(fromChild[0], sink, sizeof sink) > 0) {
            }
            ::close(fromChild[0]);
        });
    }
    // The child's own peak, read from its memory's high-water mark while it runs: the kernel's
    // ru_maxrss would count the copy of this process that the child was before its exec.
    std::atomic<bool> running{true};
    std::atomic<long> peakKiB{0};
    // The high-water mark never falls while the program runs, so a sample every 2 ms needs no
    // history: the latest one covers all the growth before it.
    std::thread watcher([&] {
        const std::string status = "/proc/" + std::to_string(pid) + "/status";
        while (running) {
            if (std::FILE *f = std::fopen(status.c_str(), "r")) {
                char line[256];
                bool execed = false; // before its exec the child is a copy of this program
                while (std::fgets(line, sizeof line, f) != nullptr) {
                    long kib = 0;
                    if (std::strncmp(line, "Name:", 5) == 0) {
                        // The kernel cuts the name to 15 characters, so this program shows as
                        // "bench_decodetoo"; the shorter "bench_decode" still matches it. The Name
                        // line comes before VmHWM in the file, so the flag is set in time.
                        execed = std::strstr(line, "bench_decode") == nullptr;
                    } else if (execed && std::sscanf(line, "VmHWM: %ld kB", &kib) == 1 &&
                               kib > peakKiB) {
                        peakKiB = kib;
                    }
                }
                std::fclose(f);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // For input that never ends, such as /dev/zero. The child is not reaped until the wait4 below,
    // so its pid cannot pass to another process before the kill.
    if (killAfter > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(killAfter));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // Cleared only after the child has ended, so that the watcher samples its whole life. All the
    // threads use this function's locals by reference and must be joined before it returns.
    running = false;
    watcher.join();
    if (feeder.joinable()) {
        feeder.join();
    }
    if (drainer.joinable()) {
        drainer.join();
    }
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            peakKiB};
}

double medianCpu(const char *program, const std::string &capture, Output output)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        // Opened anew for each run, because a run leaves the file offset where its program stopped
        // reading.
        const int fd = ::open(capture.c_str(), O_RDONLY);
        times.push_back(run(program, fd, output).cpuSeconds);
        ::close(fd);
    }
    std::sort(times.begin(), times.end());
    // The third of five sorted times, so up to two slow outliers do not move it.
    return times[2];
}

// A file that cannot be opened gives an empty string, which main takes as a failed comparison.
std::string readFile(const std::string &path)
{
    std::string bytes;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[1 << 16];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.append(buffer, n);
        }
        std::fclose(f);
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 16;
    const char *tool = OSTRA12_DECODE_TOOL;
    const char *reference = OSTRA12_REFERENCE_DECODER;
    char folder[] = "/tmp/bench_decodetool-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string capturePath = std::string(folder) + "/capture.bin";
    std::string capture;
    ostra::TransferMaker maker(11);
    // Adds whole transfers until the size is reached, so the capture ends on a transfer's end, a
    // little over the size asked: for 16, at least 16,777,216 bytes.
    while (capture.size() < size_t(megabytes) << 20) {
        capture += maker.transfer(15);
    }
    if (std::FILE *f = std::fopen(capturePath.c_str(), "wb")) {
        std::fwrite(capture.data(), 1, capture.size(), f);
        std::fclose(f);
    }

    // The same bytes, or the comparison means nothing.
    for (const char *program : {tool, reference}) {
        const int fd = ::open(capturePath.c_str(), O_RDONLY);
        run(program, fd, Output::File, std::string(folder) + (program == tool ? "/tool" : "/ref"));
        ::close(fd);
    }
    const std::string toolReport = readFile(std::string(folder) + "/tool");
    // An empty report counts as different; otherwise two programs that both wrote nothing would
    // pass as identical.
    const bool same = !toolReport.empty() && toolReport == readFile(std::string(folder) + "/ref");
    std::printf("capture %ld MB of 15-record transfers, report %.1f MB; the two reports are %s\n",
                megabytes, double(toolReport.size()) / 1e6, same ? "identical" : "DIFFERENT");

    const double toolNull = medianCpu(tool, capturePath, Output::DevNull);
    const double refNull = medianCpu(reference, capturePath, Output::DevNull);
    const double toolPipe = medianCpu(tool, capturePath, Output::Pipe);
    const double refPipe = medianCpu(reference, capturePath, Output::Pipe);
    std::printf("CPU to /dev/null      ostra12-decode %.3f s, reference %.3f s: %.2fx "
                "(target <= 1.3x)\n",
                toolNull, refNull, toolNull / refNull);
    std::printf("CPU into a pipe       ostra12-decode %.3f s, reference %.3f s: %.2fx "
                "(target <= 1.3x)\n",
                toolPipe, refPipe, toolPipe / refPipe);

    const int fd = ::open(capturePath.c_str(), O_RDONLY);
    const Usage file = run(tool, fd, Output::DevNull);
    ::close(fd);
    // The same buffer is sent again and again, so this process does not have to hold the gigabyte:
    // with 16 MB, 1024 / 16 = 64 times. The input descriptor is -1 because the feed takes its
    // place.
    const Usage gigabyte = run(tool, -1, Output::DevNull, {}, &capture, int(1024 / megabytes));
    const int zero = ::open("/dev/zero", O_RDONLY);
    // Ended by SIGKILL after 10 s, so only its peak memory is used.
    const Usage zeros = run(tool, zero, Output::DevNull, {}, nullptr, 0, 10);
    ::close(zero);
    std::printf("peak memory           %ld MB capture %.1f MiB, 1 GB through a pipe %.1f MiB, "
                "10 s of /dev/zero %.1f MiB (target < 8 MiB each)\n",
                megabytes, double(file.peakKiB) / 1024, double(gigabyte.peakKiB) / 1024,
                double(zeros.peakKiB) / 1024);

    std::system((std::string("rm -rf ") + folder).c_str());
    // Only the comparison decides the exit status; the CPU and memory targets are printed, not
    // enforced.
    return same ? 0 : 1;
}
