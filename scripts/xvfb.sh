# Sourced. start_xvfb starts an X server of our own on a display number the server picks itself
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
# Until two pictures of the window 0.3 s apart are the same: it has painted what it shows, and
# its counters (refreshed every 250 ms) caught up. Up to 15 s; says so and fails otherwise.
wait_until_still() { # WINDOW
    local last="" now
    for _ in $(seq 50); do
        now="$(import -window "$1" png:- 2>/dev/null | md5sum)"
        [ -n "$last" ] && [ "$now" = "$last" ] && return 0
        last="$now"
        sleep 0.3
    done
    echo "the window $1 did not settle" >&2
    return 1
}
# Until the day report's preview shows its page: white paper over the dark place it is drawn in
# (the window's mean brightness above THRESHOLD, default 0.8). Up to 10 s; says so and fails
# otherwise.
wait_for_page() { # WINDOW [THRESHOLD]
    local grab mean
    grab="$(mktemp --suffix=.png)"
    for _ in $(seq 100); do
        if import -window "$1" "$grab" 2>/dev/null; then
            mean="$(convert "$grab" -format '%[fx:mean]' info: 2>/dev/null || echo 0)"
            if awk -v m="$mean" -v t="${2:-0.8}" 'BEGIN { exit !(m > t) }'; then
                rm -f "$grab"
                return 0
            fi
        fi
        sleep 0.1
    done
    rm -f "$grab"
    echo "the preview $1 drew no page" >&2
    return 1
}
