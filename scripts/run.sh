#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a display it runs on a
# virtual X display (Xvfb) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the program and the tools it is used with; the tests and benchmarks are the test command's.
bash scripts/build.sh default ostra12 ostra12-sim ostra12-decode ostra12-listen
program=build/app/ostra12
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display found; starting ostra12 on a virtual X display (xvfb-run)" >&2
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$program" "$@"
fi
exec "$program" "$@"
