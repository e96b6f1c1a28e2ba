#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Velmora need.
# Idempotent: quiet and quick when everything is present; apt-get update only when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build pkg-config g++ clang
    qt6-base-dev libgl-dev qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
    libzip-dev zipcmp zipmerge ziptool
    libpugixml-dev libdeflate-dev
    libcurl4-openssl-dev ca-certificates zlib1g-dev librsvg2-bin libicu-dev
    nlohmann-json3-dev opencc
    googletest libgtest-dev libgmock-dev
    libbenchmark-dev
    fonts-noto-cjk xvfb xauth
    # Fonts whose metrics match Calibri, Cambria, Arial, Times New Roman and Courier New, and a CJK font whose
    # ideographs are one em wide: the copy's text is fitted to its boxes as PowerPoint lays it out on Windows.
    # Liberation's first version adds Arial Narrow's twin, Wine's fonts a Tahoma; a family with no twin is measured in
    # Liberation (sans, serif or mono by its name) on every machine. DejaVu is what the system falls back to.
    fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 fonts-liberation fonts-wine fonts-wqy-microhei
    fonts-dejavu-core
)

# The Debian package reads its dependencies off the programs' libraries (dpkg-shlibdeps); the tests check its desktop
# entry too.
if [ "${1:-}" = "--for-packaging" ] || [ "${1:-}" = "--with-tests" ]; then
    packages+=(dpkg-dev file desktop-file-utils)
fi

# The tests cross-compile the Windows automation layer and run it under Wine, convert the legacy corpus
# with LibreOffice, and time the benchmarks.
if [ "${1:-}" = "--with-tests" ]; then
    # xz-utils unpacks the prebuilt Windows libraries; poppler-utils renders the README's pictures; locales gives
    # Wine the Chinese locales its programs are tried in.
    packages+=(clang-format g++-mingw-w64-x86-64-posix wine wine64 libreoffice-impress time openbox x11-utils zip unzip python3-lxml
               nsis icoutils netpbm xdotool xz-utils poppler-utils locales)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
