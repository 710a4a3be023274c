#!/usr/bin/env bash
# The Windows build: cross-built with MinGW-w64 against Qt 6.4.2 for Windows
# (../shared/toolchains, or the unpacked Qt named by OSTRA12_QT_MINGW), tested under Wine.
#   build-windows/           the cross build; its tests run through Wine (scripts/wine-run.sh)
#   build-windows/Ostra12/   the runnable folder: programs, Qt DLLs and plugins, MinGW runtime
#   build-windows/ostra12-<version>-win64.exe and .zip   the installer and the portable folder
# Then the checks from outside: tests/outside/windows-checks.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything from here on, Wine's server included, runs where the machine's own serial ports
# are /dev/null (scripts/wine-ns.sh).
if [ "${OSTRA12_SERIAL_FENCED:-}" != 1 ]; then
    exec bash scripts/wine-ns.sh bash "$0" "$@"
fi
source scripts/serial-fence-check.sh
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 nsis imagemagick poppler-utils x11-xserver-utils python3
toolchains="${OSTRA12_TOOLCHAINS:-$PWD/../shared/toolchains}"
qt="${OSTRA12_QT_MINGW:-$PWD/build-windows-qt/qt6-mingw64}"
# Unpacked again whenever the archive changed (a newer one carries more, such as the PostgreSQL
# driver): its checksum is kept beside the unpacked tree.
if [ -z "${OSTRA12_QT_MINGW:-}" ]; then
    sum="$(sha256sum "$toolchains/qt6.4.2-mingw64.tar.xz" | cut -d' ' -f1)"
    if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] ||
        [ "$(cat build-windows-qt/archive.sha256 2>/dev/null)" != "$sum" ]; then
        echo "== unpacking Qt for Windows into build-windows-qt"
        rm -rf build-windows-qt build-windows/CMakeCache.txt
        mkdir -p build-windows-qt
        tar -xJf "$toolchains/qt6.4.2-mingw64.tar.xz" -C build-windows-qt
        echo "$sum" >build-windows-qt/archive.sha256
    fi
elif [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    echo "windows.sh: no Qt in $qt" >&2
    exit 1
fi

echo "== cross-building into build-windows"
cmake -S . -B build-windows \
      -DCMAKE_TOOLCHAIN_FILE="$toolchains/mingw64-toolchain.cmake" \
      -DCMAKE_PREFIX_PATH="$qt" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_BUILD_TYPE=Release -DOSTRA12_BUILD_BENCHMARKS=OFF \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh" >/dev/null
cmake --build build-windows -j"$(nproc)"
rm -rf build-windows/Ostra12
cmake --install build-windows --prefix build-windows/Ostra12 >/dev/null
(cd build-windows && cpack >/dev/null)
ls build-windows/Ostra12 build-windows/ostra12-*-win64.*

# The tests find what a program needs beside them, as the runnable folder has it, plus Qt Test
# and the offscreen platform.
tests=build-windows/tests
cp -r build-windows/Ostra12/*.dll build-windows/Ostra12/platforms build-windows/Ostra12/styles \
      build-windows/Ostra12/sqldrivers \
      "$qt/bin/Qt6Test.dll" "$tests/"
cp "$qt/plugins/platforms/qoffscreen.dll" "$tests/platforms/"

# The Linux build, to compare the reports with and to play the device.
[ -x build/tools/ostra12-decode ] && [ -x build/tools/ostra12-sim ] || bash scripts/build.sh default

echo "== a Wine prefix of its own, on a virtual display"
export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all
rm -rf "$WINEPREFIX"
source scripts/xvfb.sh
start_xvfb
xvfb=$XVFB_PID
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
# What a failing first start says is kept, and it is tried once more before giving up.
if ! wineboot -i >build-windows/wineboot.log 2>&1; then
    echo "windows.sh: wineboot failed; once more" >&2
    tail -n 20 build-windows/wineboot.log >&2
    wineserver -k 2>/dev/null || true
    wineboot -i >build-windows/wineboot.log 2>&1 || {
        tail -n 20 build-windows/wineboot.log >&2
        exit 1
    }
fi
# COM1 ... COM32 lead to links of our own, which Wine keeps at every session start; the checks
# point them at pseudo-terminals. Until then they lead nowhere.
export OSTRA12_WINE_PORTS="$PWD/build-windows/wine-ports"
rm -rf "$OSTRA12_WINE_PORTS"
mkdir -p "$OSTRA12_WINE_PORTS"
# (after the first start's own processes have ended; a refused write is tried again, and said)
wineserver -w || true
reg_add() { # KEY NAME TEXT
    for attempt in 1 2 3; do
        /usr/lib/wine/wine64 reg add "$1" /v "$2" /t REG_SZ /d "$3" /f >build-windows/reg.log 2>&1 &&
            return 0
        echo "windows.sh: reg add $2 failed (attempt $attempt):" >&2
        cat build-windows/reg.log >&2
        wineserver -w || true
    done
    exit 1
}
for n in $(seq 1 32); do
    reg_add 'HKLM\Software\Wine\Ports' "COM$n" "$OSTRA12_WINE_PORTS/com$n"
done
# Windows draws its dialog face, "MS Shell Dlg", in a sans-serif face it has. Wine names Tahoma,
# which it does not load here, and Qt then takes the first face it finds, a mathematical one in
# which typed text was not drawn at all: the archive window's fields looked empty. A face this
# machine has stands in, as a Windows machine's own would.
for face in "MS Shell Dlg" "MS Shell Dlg 2"; do
    reg_add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' "$face" "DejaVu Sans"
done
wineserver -w

echo "== the test suite under Wine"
ctest --test-dir build-windows --output-on-failure
wineserver -k 2>/dev/null || true
kill $xvfb 2>/dev/null || true

echo "== from outside"
bash tests/outside/windows-checks.sh
