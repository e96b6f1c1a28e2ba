#!/usr/bin/env bash
# Builds the Debian package of Velmora with CPack: dist/velmora_<version>_amd64.deb, its path printed last.
# Install it with: sudo apt install ./dist/velmora_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/utf8-locale.sh
source scripts/build-folder.sh
bash scripts/setup.sh --for-packaging
build=$(build_folder package)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build"
mkdir -p dist
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velmora_*.deb)
mv -f "$deb" dist/
echo "dist/$(basename "$deb")"
