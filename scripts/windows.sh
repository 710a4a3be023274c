#!/usr/bin/env bash
# The Windows build: cross-built with MinGW-w64 against Qt 6.4.2 for Windows
# (../shared/toolchains, or the unpacked Qt named by OSTRA12_QT_MINGW), tested under Wine.
#   build-windows/           the cross build; its tests run through Wine (scripts/wine-run.sh)
#   build-windows/Ostra12/   the runnable folder: programs, Qt DLLs and plugins, MinGW runtime
#   build-windows/ostra12-<version>-win64.exe and .zip   the installer and the portable folder
# Then the checks from outside: tests/outside/windows-checks.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 nsis
toolchains="${OSTRA12_TOOLCHAINS:-$PWD/../shared/toolchains}"
qt="${OSTRA12_QT_MINGW:-$PWD/build-windows-qt/qt6-mingw64}"
if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    [ -z "${OSTRA12_QT_MINGW:-}" ] || { echo "windows.sh: no Qt in $qt" >&2; exit 1; }
    echo "== unpacking Qt for Windows into build-windows-qt"
    mkdir -p build-windows-qt
    tar -xJf "$toolchains/qt6.4.2-mingw64.tar.xz" -C build-windows-qt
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

echo "== a Wine prefix of its own"
export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    DISPLAY= wineboot -i >/dev/null 2>&1
fi
# The tests find the DLLs beside the programs, Qt Test's among them, and Qt's plugins.
export WINEPATH="$(winepath -w "$PWD/build-windows/Ostra12");$(winepath -w "$qt/bin")"
export QT_PLUGIN_PATH="$(winepath -w "$qt/plugins")"

echo "== the test suite under Wine"
ctest --test-dir build-windows --output-on-failure

echo "== from outside"
bash tests/outside/windows-checks.sh
