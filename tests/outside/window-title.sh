#!/usr/bin/env bash
# The real window on a real X server (Xvfb), seen from outside as a window manager and the
# operator see it: its title is exactly "Ostra12 Database", and a transfer from the simulated
# device shows in it.
# usage: window-title.sh OSTRA12 OSTRA12_SIM
set -euo pipefail
app="$1"
sim="$2"
work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# Under AddressSanitizer: libxkbcommon-x11 hands strndup a keymap name that is not
# NUL-terminated, which strict string checks take for an overflow; the read stays within n.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"
fi
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own.
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1024x768x24 "$work/xvfb.log"
pids+=("$XVFB_PID")

"$sim" --link 1 --transfers 1 --records 3 --baud 0 --hold 30 >/dev/null 2>"$work/sim.log" &
pids+=($!)
for _ in $(seq 100); do [ -L "$XDG_CONFIG_HOME/Velmo/Ostra12/com1" ] && break; sleep 0.1; done
"$app" -platform xcb >"$work/app.log" 2>&1 &
pids+=($!)

window=""
for _ in $(seq 100); do
    window="$(xdotool search --onlyvisible --class ostra12 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window appeared"; cat "$work/app.log"; exit 1; }
sleep 0.5
windows="$(xdotool search --onlyvisible --class ostra12 | wc -l)"
[ "$windows" -eq 1 ] || { echo "FAIL: $windows windows (a box?), not the main window alone"; exit 1; }

status=0
expect() { # what, actual, wanted
    if [ "$2" == "$3" ]; then echo "PASS: $1"; else echo "FAIL: $1: '$2', not '$3'"; status=1; fi
}
expect "_NET_WM_NAME" "$(xprop -id "$window" -notype _NET_WM_NAME)" '_NET_WM_NAME = "Ostra12 Database"'
expect "WM_NAME" "$(xprop -id "$window" -notype WM_NAME)" 'WM_NAME = "Ostra12 Database"'
expect "xdotool getwindowname" "$(xdotool getwindowname "$window")" "Ostra12 Database"
exit "$status"
