#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/utf8-locale.sh
source scripts/build-folder.sh
bash scripts/setup.sh
build=$(build_folder release)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target velmora velmora-headless
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no graphical display (DISPLAY is not set). Start Velmora from a desktop session," >&2
    echo "     or try it headless: $build/src/app/velmora-headless FILE.pptx" >&2
    exit 1
fi
exec "$build"/src/app/velmora
