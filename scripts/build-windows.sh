#!/usr/bin/env bash
# Builds what Windows users get, on Debian: unpacks the prebuilt Windows libraries of ../shared/mingw, cross-builds
# Velmora with mingw-w64 (warnings as errors) and writes
#   dist/velmora-<version>-windows-x64.zip   the portable folder: unzip anywhere, start velmora.exe
#   dist/velmora-<version>-setup.exe         the installer
#   bash scripts/build-windows.sh [BUILD_DIR [DIST_DIR]]      (defaults: build/windows and dist)
# VELMORA_WINDOWS_TESTS=ON builds the test programs too, as the test suite does. Exits 3 when something it needs
# is missing, and says what.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$source_dir/build/windows}" && cd "${1:-$source_dir/build/windows}" && pwd)
source "$source_dir/scripts/utf8-locale.sh"
dist=${2:-$source_dir/dist}
mingw="$source_dir/../shared/mingw"
if [ ! -f "$mingw/unpack.sh" ]; then
    echo "build-windows: the prebuilt Windows libraries are missing: the folder shared/ (with mingw/unpack.sh) must stand beside the source tree, at $(dirname "$source_dir")/shared" >&2
    exit 3
fi
missing=()
for tool in x86_64-w64-mingw32-g++-posix makensis zip xz rsvg-convert icotool cmake ninja; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "build-windows: missing ${missing[*]}: install them with: bash scripts/setup.sh --with-tests" >&2
    exit 3
fi

toolchain=$(bash "$mingw/unpack.sh" "$build/mingw")
root=$(dirname "$toolchain")
PKG_CONFIG_LIBDIR="$root/prefix/lib/pkgconfig:$root/prefix/share/pkgconfig" \
    cmake -S "$source_dir" -B "$build/out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$root/prefix;$root/qt6-mingw" -DQT_HOST_PATH=/usr -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DVELMORA_BUILD_BENCH=OFF -DVELMORA_BUILD_TESTS="${VELMORA_WINDOWS_TESTS:-OFF}" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; echo "build-windows: configuring the cross-build failed" >&2; exit 1; }
cmake --build "$build/out"
bash "$source_dir/scripts/package-windows.sh" "$build/out" "$root/qt6-mingw" "$dist"
