#!/usr/bin/env bash
# Makes the pictures in the README, under Xvfb after three transfers from the simulated device:
# docs/screenshot.png (the window), docs/screenshot-archive.png (the archive window, opened with
# Ctrl+F), docs/screenshot-day-preview.png and -fa.png (its day report's preview, in English and
# Persian), docs/screenshot-fa.png (the window in Persian), docs/ticket.png (a ticket's PDF, as
# pdftoppm draws it) and docs/day-report.png (the top of a day report's page in Persian). Uses
# private settings,
# journal and archive folders, so the user's own are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh imagemagick
bash scripts/build.sh default ostra12 ostra12-sim ostra12-archive
build="$PWD/build"
export XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_STATE_HOME="$XDG_CONFIG_HOME/state" XDG_DATA_HOME="$XDG_CONFIG_HOME/data"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
# The window is started only once Com1 leads to the simulator: without the link it would open
# the machine's own first serial port.
wait_for_link() {
    for _ in $(seq 100); do
        [ -L "$XDG_CONFIG_HOME/Velmo/Ostra12/com1" ] && return 0
        sleep 0.1
    done
    echo "screenshot.sh: the simulator made no com1 link" >&2
    exit 1
}
"$build/tools/ostra12-sim" --link 1 --transfers 3 --records 5 --seed 4 --baud 38400 \
    --interval 0.3 --hold 20 >/dev/null 2>&1 &
wait_for_link
# Until the journal holds N lines: the window has them then, and shows them as it is painted.
wait_for_lines() { # N
    local journal="$XDG_STATE_HOME/Velmo/Ostra12/journal.txt"
    for _ in $(seq 300); do
        [ -f "$journal" ] && [ "$(grep -c $'\r$' "$journal")" -ge "$1" ] && return 0
        sleep 0.1
    done
    echo "screenshot.sh: the window did not receive $1 lines" >&2
    exit 1
}
source scripts/xvfb.sh # wait_until_still, wait_for_page
# Handed to the shells under xvfb-run as text: xvfb-run is a POSIX shell script, and dash drops
# the functions bash exports through the environment.
helpers="$(declare -f wait_for_lines wait_for_page wait_until_still)"
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x900x24" bash -c "$helpers
    '$build/app/ostra12' & app=\$!
    main=\$(xdotool search --sync --onlyvisible --name '^Ostra12 Database\$' | head -n 1)
    wait_for_lines 15
    wait_until_still \$main || exit 1
    import -window root -crop 700x510+188+110 docs/screenshot.png
    xdotool windowfocus --sync \$main
    xdotool key ctrl+f
    archive=\$(xdotool search --sync --onlyvisible --name '^Ostra12 Archive\$' | head -n 1)
    xdotool windowfocus --sync \$archive
    xdotool key alt+f ctrl+a; xdotool type 1300/01/01
    xdotool key alt+t ctrl+a; xdotool type 1500/12/29
    wait_until_still \$archive || exit 1
    import -window \$archive docs/screenshot-archive.png
    xdotool key alt+d
    preview=\$(xdotool search --sync --onlyvisible --name '^Day report\$' | head -n 1)
    wait_for_page \$preview || exit 1
    import -window \$preview docs/screenshot-day-preview.png
    kill \$app"
kill %1 2>/dev/null || true; wait || true
# The same in Persian, after the journal of the first run is let go.
rm -f "$XDG_STATE_HOME/Velmo/Ostra12/journal.txt" "$XDG_STATE_HOME/Velmo/Ostra12/journal.saved"
"$build/tools/ostra12-sim" --link 1 --transfers 3 --records 5 --seed 4 --baud 38400 \
    --interval 0.3 --hold 20 >/dev/null 2>&1 &
wait_for_link
xvfb-run -a -s "-screen 0 1280x900x24" bash -c "$helpers
    '$build/app/ostra12' --language fa & app=\$!
    main=\$(xdotool search --sync --onlyvisible --name 'Ostra12' | head -n 1)
    wait_for_lines 15
    wait_until_still \$main || exit 1
    import -window root -crop 700x510+188+110 docs/screenshot-fa.png
    xdotool windowfocus --sync \$main
    xdotool key ctrl+f
    archive=\$(xdotool search --sync --onlyvisible --name '^بایگانی Ostra12\$' | head -n 1)
    xdotool windowfocus --sync \$archive
    xdotool key alt+d
    preview=\$(xdotool search --sync --onlyvisible --name '^گزارش روزانه\$' | head -n 1)
    wait_for_page \$preview || exit 1
    import -window \$preview docs/screenshot-day-preview-fa.png
    kill \$app"
kill %1 2>/dev/null || true; wait || true
"$build/tools/ostra12-archive" ticket 1 --pdf "$XDG_CONFIG_HOME/ticket.pdf"
pdftoppm -r 90 -png -singlefile "$XDG_CONFIG_HOME/ticket.pdf" docs/ticket
LANGUAGE=fa "$build/tools/ostra12-archive" day-report --pdf "$XDG_CONFIG_HOME/day.pdf"
pdftoppm -r 90 -png -singlefile -x 0 -y 0 -W 745 -H 260 "$XDG_CONFIG_HOME/day.pdf" docs/day-report
echo "wrote docs/screenshot.png, docs/screenshot-archive.png, docs/screenshot-day-preview.png," \
    "docs/screenshot-day-preview-fa.png, docs/screenshot-fa.png," \
    "docs/ticket.png and docs/day-report.png"
