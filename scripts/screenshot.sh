#!/usr/bin/env bash
# Makes docs/screenshot.png: the window under Xvfb after a transfer from the simulated device.
# Uses a private settings folder, so the user's own settings and Com links are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh imagemagick
bash scripts/build.sh
build=build
export XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_STATE_HOME="$XDG_CONFIG_HOME/state"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
"$build/tools/ostra12-sim" --link 1 --transfers 3 --records 5 --seed 4 --baud 38400 \
    --interval 0.3 --hold 10 >/dev/null 2>&1 &
sleep 0.5
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
    '$build/app/ostra12' & app=\$!
    sleep 3
    import -window root -crop 700x510+188+110 docs/screenshot.png
    kill \$app"
kill %1 2>/dev/null || true; wait || true
echo "wrote docs/screenshot.png"
