#!/usr/bin/env bash
# Start-up to the window shown on a real X server (Xvfb), the program beside a minimal Qt Widgets
# program built the same way: the median of the starts of each, wall clock (the window is mapped) and
# the CPU the process had used by then, the two started in turns (STARTS of each, 9 unless set).
# The program opens Com1, a pseudo-terminal.
# usage: startup-vs-hello.sh BUILD_DIR
set -euo pipefail
build="${1:-build-release}"
work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
for n in $(seq 140 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
"$build/tools/ostra12-sim" --link 1 --transfers 0 --hold 600 >/dev/null 2>&1 &
sim=$!
trap 'kill $xvfb $sim 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
for _ in $(seq 100); do [ -L "$XDG_CONFIG_HOME/Velmo/Ostra12/com1" ] && break; sleep 0.1; done

start_once() { # PROGRAM WINDOW-NAME -> "wall_ms cpu_ms"
    start=$(date +%s%N)
    "$1" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 2000); do
        xdotool search --onlyvisible --name "$2" >/dev/null 2>&1 && break
        sleep 0.005
    done
    end=$(date +%s%N)
    cpu_ns=$(cut -d' ' -f1 "/proc/$pid/schedstat") # time on a CPU, in ns
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (end - start) / 1000000 )) $(( cpu_ns / 1000000 ))"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
# In turns, so that a busy moment of the machine falls on both.
app=""; hello=""
for _ in $(seq "${STARTS:-9}"); do
    app+="$(start_once "$build/app/ostra12" '^Ostra12 Database$')"$'\n'
    hello+="$(start_once "$build/bench/bench_hello" '^hello$')"$'\n'
done
app="$(echo -n "$app")"; hello="$(echo -n "$hello")"
app_wall=$(echo "$app" | cut -d' ' -f1 | median); app_cpu=$(echo "$app" | cut -d' ' -f2 | median)
hello_wall=$(echo "$hello" | cut -d' ' -f1 | median); hello_cpu=$(echo "$hello" | cut -d' ' -f2 | median)
echo "start to window shown on Xvfb: ostra12 ${app_wall} ms (CPU ${app_cpu} ms), a minimal Qt" \
     "Widgets window ${hello_wall} ms (CPU ${hello_cpu} ms): ratio" \
     "$(awk "BEGIN {printf \"%.2f\", $app_wall / $hello_wall}") (goal 1.3)"
