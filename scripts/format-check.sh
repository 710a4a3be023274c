#!/usr/bin/env bash
# Checks that every C and C++ file is as .clang-format lays it out; `clang-format -i FILE`
# mends one that is not.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang-format
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
echo "format-check: every file is as .clang-format lays it out"
