#!/usr/bin/env bash
# Reproduces the figures of bench/README.md in one run: a Release build in ./build-release, then
# every benchmark one after the other on the same machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release >/dev/null
b=build-release/bench
echo "== receive path (framing + decoding, one character per read)"
"$b/bench_receive" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -E '_mean|_median|^Benchmark' || "$b/bench_receive"
echo
echo "== pseudo-terminal end to end (ostra12-sim --baud 0 -> ostra12-decode --com)"
"$b/bench_endtoend" 40000 2>/dev/null
echo
echo "== ostra12-decode against a plain C reference decoder"
"$b/bench_decodetool" 16
echo
echo "== report view append cost, and the journal's cost per transfer"
"$b/bench_view" 100000 2>/dev/null
echo
echo "== saving 1,000,000 lines; memory after Clear"
"$b/bench_save" 1000000 2>/dev/null
echo
echo "== putting back a 100,000-line journal at start-up, beside saving it"
"$b/bench_restore" 100000 2>/dev/null
echo
echo "== the archive: a transfer, 1,000,000 records imported, exported, searched and totalled"
"$b/bench_archive" 1000000 2>/dev/null | tr '\r' '\n' | grep -v '^importing\|^exporting'
echo
echo "== the window's event loop's longest wait while the archive is busy"
"$b/bench_eventloop" 1000000 20000 2>/dev/null
echo
echo "== the archive window's table scrolled from its first page to its last"
"$b/bench_paging" 1000000 2>/dev/null
echo
echo "== the window receiving with journal and archive on disk"
"$b/bench_window" 2000 200 2>/dev/null
echo
echo "== start-up on Xvfb beside a minimal Qt Widgets window"
bash bench/startup-vs-hello.sh build-release
echo
echo "== start-up, offscreen"
for i in 1 2 3; do "$b/bench_startup" 2>/dev/null; done
OSTRA12_BENCH_IDLE=1 "$b/bench_startup" 2>/dev/null | tail -n 1
echo
echo "== line rates for scale: 38400 baud = 3.84 KB/s, 921600 baud = 92.16 KB/s (10 bits a byte)"
