#!/usr/bin/env bash
# Builds the Debian package in ./build-package, installs it on this machine, and checks that the
# installed ostra12-decode turns the sample capture into the sample report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh package
build=build-package
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$PWD/$build"/ostra12_*.deb | head -n 1)"
echo "built $(basename "$deb")"
dpkg-deb --field "$deb" Depends
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
for f in /usr/bin/ostra12 /usr/bin/ostra12-decode /usr/bin/ostra12-listen /usr/bin/ostra12-sim \
         /usr/bin/ostra12-archive /usr/bin/ostra12-archive-pages \
         /usr/share/applications/ostra12.desktop \
         /usr/share/icons/hicolor/scalable/apps/ostra12.svg; do
    [ -e "$f" ] || { echo "package.sh: $f is not installed" >&2; exit 1; }
done
/usr/bin/ostra12-decode samples/sample-capture.bin | cmp - samples/sample-report.txt
/usr/bin/ostra12-decode --utf8 samples/sample-capture.bin >/dev/null # handed to ostra12-listen
echo "installed ostra12-decode reproduces samples/sample-report.txt"
# The installed archive tool starts without the GUI library and hands a ticket to the one with it.
if ldd /usr/bin/ostra12-archive | grep -q 'libQt6Gui'; then
    echo "package.sh: /usr/bin/ostra12-archive loads the GUI library" >&2
    exit 1
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
/usr/bin/ostra12-archive --archive "$scratch/archive.sqlite" import samples/sample-capture.bin \
    >/dev/null 2>&1
/usr/bin/ostra12-archive --archive "$scratch/archive.sqlite" ticket 1 --pdf "$scratch/ticket.pdf"
pdfinfo "$scratch/ticket.pdf" | grep -q '^Pages: *1$' || {
    echo "package.sh: the installed ostra12-archive wrote no ticket" >&2
    exit 1
}
echo "installed ostra12-archive starts without the GUI library and writes a ticket through" \
     "ostra12-archive-pages"
