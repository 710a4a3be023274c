#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan and runs
# the whole test suite there, leak detection included: a leak or undefined behaviour fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh asan
ctest --preset asan -j"$(nproc)"
