#!/usr/bin/env bash
# Installs what is missing, builds, and decodes the sample capture shipped in samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec "${BUILD_DIR:-build}"/tools/ostra12-decode --utf8 samples/sample-capture.bin
