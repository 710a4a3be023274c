# Sourced by every script that runs Wine: stops unless the machine's serial ports are fenced off
# (scripts/wine-ns.sh), so that no Wine program can open one.
source "$(dirname "${BASH_SOURCE[0]}")/machine-serial-ports.sh"
serial_ports_fenced() {
    local port
    for port in $(machine_serial_ports); do
        [ "$port" -ef /dev/null ] || return 1
    done
    return 0
}
if ! serial_ports_fenced; then
    echo "$(basename "$0"): the machine's serial ports are reachable; run through scripts/wine-ns.sh" >&2
    exit 3
fi
