# Sourced by every script that runs Wine: stops unless the machine's serial ports are fenced off
# (scripts/wine-ns.sh), so that no Wine program can open /dev/ttyS*.
serial_ports_fenced() {
    local port
    for port in /dev/ttyS*; do
        [ -e "$port" ] || continue
        [ "$port" -ef /dev/null ] || return 1
    done
    return 0
}
if ! serial_ports_fenced; then
    echo "$(basename "$0"): the machine's serial ports are reachable; run through scripts/wine-ns.sh" >&2
    exit 3
fi
