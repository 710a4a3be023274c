#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for CTest (CMAKE_CROSSCOMPILING_EMULATOR)
# and for the Windows checks. Qt Test programs write their results to a file, since Wine does
# not pass their console output on to a pipe; the file is printed and the exit status kept.
# Expects WINEPREFIX (scripts/windows.sh makes one) and finds the DLLs through WINEPATH.
set -uo pipefail
source "$(dirname "$0")/serial-fence-check.sh"
program="$1"
shift
: "${WINEPREFIX:?scripts/windows.sh sets WINEPREFIX}"
export WINEDEBUG="${WINEDEBUG:--all}"
wine=/usr/lib/wine/wine64
case "$(basename "$program")" in
tst_*)
    results="$(mktemp --suffix=.txt)"
    "$wine" "$program" "$@" -o "$(winepath -w "$results" 2>/dev/null)",txt >/dev/null 2>&1
    status=$?
    if [ "$status" -ne 0 ] && [ ! -s "$results" ]; then
        # Not one line of results: Wine did not start the program (seen once in CI, right after
        # the prefix was made). A test that ran is never run again.
        echo "wine-run: $program gave no results (status $status); starting it once more"
        "$wine" "$program" "$@" -o "$(winepath -w "$results" 2>/dev/null)",txt >/dev/null 2>&1
        status=$?
    fi
    cat "$results"
    rm -f "$results"
    exit "$status"
    ;;
*)
    exec "$wine" "$program" "$@"
    ;;
esac
