#!/usr/bin/env bash
# Installs what is missing, builds Velmora with warnings as errors and runs the whole test suite.
#   VELMORA_SANITIZE=ON bash scripts/test.sh   builds and runs it under AddressSanitizer + UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/utf8-locale.sh
source scripts/build-folder.sh
bash scripts/setup.sh --with-tests
sanitize="${VELMORA_SANITIZE:-OFF}"
build=$(build_folder test)
[ "$sanitize" = "ON" ] && build=$(build_folder sanitize)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DVELMORA_SANITIZE="$sanitize" >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
