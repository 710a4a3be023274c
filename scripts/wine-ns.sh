#!/usr/bin/env bash
# Runs a command where the machine's own serial ports cannot be reached: in a private mount
# namespace in which each of them is /dev/null. Wine's mount manager points COM1 ... at the
# machine's serial ports again at each session start; whatever a Wine program opens by mistake
# here is /dev/null. Needs root (unshare, mount), as CI has.
# usage: wine-ns.sh COMMAND [ARGUMENT...]
set -euo pipefail
scripts="$(cd "$(dirname "$0")" && pwd)"
exec unshare --mount --propagation private bash -c '
    set -euo pipefail
    source "$0/machine-serial-ports.sh"
    for port in $(machine_serial_ports); do
        mount --bind /dev/null "$port"
    done
    export OSTRA12_SERIAL_FENCED=1
    shift
    exec "$@"' "$scripts" wine-ns "$@"
