#!/usr/bin/env bash
# Installs what is missing, then configures and builds a CMake preset (default: "default", in
# ./build; see CMakePresets.json for asan, fuzz, release and package).
# usage: build.sh [PRESET [TARGET...]]   (no target: everything the preset builds)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
[ "$preset" = fuzz ] && extra=(clang libclang-rt-dev) || extra=()
bash scripts/install-deps.sh "${extra[@]}"
cmake --preset "$preset" >/dev/null
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build --preset "$preset" -j"$(nproc)" "${targets[@]}"
