#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need, if any is missing.
# Further packages a script needs may be named as arguments.
set -euo pipefail
packages=(build-essential cmake pkg-config qt6-base-dev qt6-base-private-dev qt6-serialport-dev qt6-l10n-tools libqt6sql6-sqlite libqt6sql6-psql postgresql openssl libgl-dev python3
          libbenchmark-dev libsqlite3-dev sqlite3 fonts-dejavu-core poppler-utils desktop-file-utils appstream xvfb xauth x11-utils xdotool "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
