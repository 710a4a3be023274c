# Sourced: start_xvfb starts an X server of our own on a display number the server picks itself
# (-displayfd), so that two scripts never race for the same free number, and returns once it
# takes connections. It sets DISPLAY and XVFB_PID; the caller stops $XVFB_PID when done.
start_xvfb() { # [SCREEN, default 1024x768x24] [LOG, default /dev/null]
    local screen=${1:-1024x768x24} log=${2:-/dev/null} ready number
    ready=$(mktemp -u)
    mkfifo "$ready"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" >"$log" 2>&1 &
    XVFB_PID=$!
    if ! read -r -t 30 number <"$ready"; then
        rm -f "$ready"
        echo "Xvfb did not start" >&2
        return 1
    fi
    rm -f "$ready"
    export DISPLAY=":$number"
}
