// Throughput of the receive path (framing plus decoding), one character per read as the port
// delivers them, and proof that a stream without markers costs the same per byte however long.

#include "ReceivePath.h"
#include "TransferMaker.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>
#include <string>

namespace {

// Stands in for the report view: keeps the last line, counts them.
class DiscardingLog : public ostra::ReportLineSink
{
public:
    std::int64_t lineCount() const override { return m_lines; }
    void appendLine(std::string_view line) override
    {
        m_last.assign(line);
        ++m_lines;
    }

private:
    std::string m_last;
    std::int64_t m_lines = 0;
};

std::string realisticCapture(size_t bytes)
{
    ostra::TransferMaker maker(12);
    std::string capture;
    while (capture.size() < bytes) {
        capture += maker.transfer(15);
    }
    return capture;
}

// Random bytes from which every 'S' and 'E' is gone, so no marker can ever form.
std::string noise(size_t bytes)
{
    std::mt19937 random(7);
    std::string s(bytes, '\0');
    for (char &c : s) {
        c = static_cast<char>(random());
        if (c == 'S' || c == 'E') {
            c = 's';
        }
    }
    return s;
}

long maxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void feed(benchmark::State &state, const std::string &stream)
{
    ostra::ReceivePath path;
    DiscardingLog log;
    for (auto _ : state) {
        path.feed(stream, log);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["lines"] = static_cast<double>(path.counters().linesProduced);
}

void BM_RealisticTransfers(benchmark::State &state)
{
    feed(state, realisticCapture(4 << 20));
}
BENCHMARK(BM_RealisticTransfers)->Unit(benchmark::kMillisecond);

// The argument is how many bytes the stream has gone without a marker.
void BM_NoiseWithoutMarkers(benchmark::State &state)
{
    feed(state, noise(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_NoiseWithoutMarkers)
    ->Arg(1 << 12)
    ->Arg(1 << 20)
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);

// One endless block: 256 MiB with no "END". Peak memory must not grow with it.
void BM_LongStreamMemory(benchmark::State &state)
{
    const std::string chunk = noise(1 << 20);
    const long before = maxResidentKiB();
    ostra::ReceivePath path;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            for (const char &c : chunk) {
                benchmark::DoNotOptimize(path.receive(std::string_view(&c, 1)));
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256 * (1 << 20));
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(maxResidentKiB() - before);
}
BENCHMARK(BM_LongStreamMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
