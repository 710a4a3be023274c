#!/usr/bin/env bash
# Start-up to the window shown on a real X server (Xvfb), the program beside minimal Qt Widgets
# programs built the same way: an empty window (bench_hello), Qt's first tutorial program, a
# button saying "Hello world!" (--button), and the least window with a line of text and a button
# (--text). Started in turns, STARTS of each (15 unless set): the medians of the wall clock (the
# window is mapped) and of the CPU the process had used by then. The program opens Com1, a
# pseudo-terminal.
# usage: startup-vs-hello.sh BUILD_DIR
set -euo pipefail
build="${1:-build-release}"
work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
source "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb
xvfb=$XVFB_PID
"$build/tools/ostra12-sim" --link 1 --transfers 0 --hold 600 >/dev/null 2>&1 &
sim=$!
trap 'kill $xvfb $sim 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -L "$XDG_CONFIG_HOME/Velmo/Ostra12/com1" ] && break; sleep 0.1; done

start_once() { # WINDOW-NAME PROGRAM [ARGUMENT...] -> "wall_ms cpu_ms"
    local name="$1"
    shift
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$work/start.err" &
    pid=$!
    for _ in $(seq 2000); do
        xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.005
    done
    end=$(date +%s%N)
    # A start that never showed its window (on a busy Xvfb a client is now and then refused its
    # connection, and Qt gives up) is told and not counted.
    if ! cpu_ns=$(cut -d' ' -f1 "/proc/$pid/schedstat" 2>/dev/null); then # time on a CPU, in ns
        echo "not counted: $* ended before its window showed: $(grep -v XDG_RUNTIME_DIR \
            "$work/start.err" | head -n 1)" >&2
        wait "$pid" 2>/dev/null || true
        return 0
    fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (end - start) / 1000000 )) $(( cpu_ns / 1000000 ))"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
# The four programs, by number: ostra12 and the three references.
start_program() { # NUMBER -> what start_once gives
    case "$1" in
        0) start_once '^Ostra12 Database$' "$build/app/ostra12" ;;
        1) start_once '^hello$' "$build/bench/bench_hello" ;;
        2) start_once '^hello button$' "$build/bench/bench_hello" --button ;;
        3) start_once '^hello text$' "$build/bench/bench_hello" --text ;;
    esac
}
# One start of each first, not counted: the first start of a program on a fresh machine builds
# caches (fontconfig's among them) that every later start finds made.
for program in 0 1 2 3; do start_program "$program" >/dev/null; done
# In turns, so that a busy moment of the machine falls on all of them.
measured=("" "" "" "")
for _ in $(seq "${STARTS:-15}"); do
    for program in 0 1 2 3; do
        measured[program]+="$(start_program "$program")"$'\n'
    done
done
app="${measured[0]}"
wall() { echo -n "$1" | grep . | cut -d' ' -f1 | median; }
cpu() { echo -n "$1" | grep . | cut -d' ' -f2 | median; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
beside() { # WHAT MEASURES
    echo "  $1: $(wall "$2") ms (CPU $(cpu "$2") ms): ostra12 $(ratio "$(wall "$app")" "$(wall "$2")") ×," \
         "in CPU $(ratio "$(cpu "$app")" "$(cpu "$2")") × (goal 1.3)"
}
echo "start to window shown on Xvfb: ostra12 $(wall "$app") ms (CPU $(cpu "$app") ms); beside"
beside "an empty window" "${measured[1]}"
beside "Qt's tutorial hello world (a button)" "${measured[2]}"
beside "a window with a line of text and a button" "${measured[3]}"
