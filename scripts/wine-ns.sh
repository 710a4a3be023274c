#!/usr/bin/env bash
# Runs a command where the machine's own serial ports cannot be reached: in a private mount
# namespace in which every /dev/ttyS* is /dev/null. Wine's mount manager points COM1 ... at
# /dev/ttyS0 ... at each session start, and on many machines /dev/ttyS0 is the console; whatever
# a Wine program opens by mistake here is /dev/null. Needs root (unshare, mount), as CI has.
# usage: wine-ns.sh COMMAND [ARGUMENT...]
set -euo pipefail
exec unshare --mount --propagation private bash -c '
    set -euo pipefail
    for port in /dev/ttyS*; do
        [ -e "$port" ] || continue
        mount --bind /dev/null "$port"
    done
    export OSTRA12_SERIAL_FENCED=1
    exec "$@"' wine-ns "$@"
