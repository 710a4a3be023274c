#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-fuzz and runs each for FUZZ_SECONDS (default 60) from the committed seed corpus.
# New inputs go to a scratch folder, so the repository is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh fuzz # clang with its sanitizer and libFuzzer runtimes
build=build-fuzz
targets=(fuzz_receive fuzz_settingsreg fuzz_linesettings)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for target in "${targets[@]}"; do
    corpus="fuzz/corpus/${target#fuzz_}"
    mkdir -p "$scratch/$target"
    echo "== $target: ${FUZZ_SECONDS:-60} s"
    status=0
    "$build/fuzz/$target" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
        -artifact_prefix="$scratch/$target-" "$scratch/$target" "$corpus" \
        >"$scratch/$target.log" 2>&1 || status=$?
    grep -E '^(INFO: seed corpus|stat::number_of_executed_units|stat::peak_rss_mb)' \
        "$scratch/$target.log" || true
    if [ "$status" -ne 0 ]; then
        echo "$target failed (exit $status):" >&2
        grep -v '^#' "$scratch/$target.log" | tail -40 >&2
        exit 1
    fi
done
echo "fuzzing: no failures"
