#!/usr/bin/env bash
# Makes the Windows deliverables from a mingw-w64 cross-build (scripts/build-windows.sh runs it):
#   bash scripts/package-windows.sh WINDOWS_BUILD_DIR QT_MINGW_DIR OUTPUT_DIR
# Writes OUTPUT_DIR/velmora-<version>-windows-x64.zip (the portable folder: both programs, the Qt DLLs and plugins
# they need, Qt's Chinese translations, the toolchain's runtime DLLs that Qt needs, a README) and
# OUTPUT_DIR/velmora-<version>-setup.exe (the same folder as an NSIS installer). Prints both paths.
set -euo pipefail
build=$(cd "${1:?usage: package-windows.sh WINDOWS_BUILD_DIR QT_MINGW_DIR OUTPUT_DIR}" && pwd)
qt=$(cd "${2:?Qt for mingw (qt6-mingw)}" && pwd)
output=$(mkdir -p "${3:?output folder}" && cd "$3" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="velmora-$version-windows-x64"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/$name"
mkdir -p "$root/platforms" "$root/styles" "$root/translations"

cp "$build/src/app/velmora.exe" "$build/src/app/velmora-headless.exe" "$root/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$root/"
cp "$qt/plugins/platforms/qwindows.dll" "$root/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$root/styles/"
# The programs link the C++ runtime statically; the Qt DLLs were built against the toolchain's shared one.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
    [ -f "$found" ] || { echo "package-windows: the toolchain has no $dll" >&2; exit 1; }
    cp "$found" "$root/"
done
# The toolchain's DLLs carry debugging information; Qt's were stripped when they were built.
x86_64-w64-mingw32-strip --strip-unneeded "$root"/*.exe "$root"/lib*.dll
# Qt's translations are the same files on every platform: Debian's qt6-translations-l10n has them.
for language in zh_CN zh_TW; do
    cp "/usr/share/qt6/translations/qtbase_$language.qm" "$root/translations/"
done
# A byte-order mark first: Notepad before Windows 10 1903 reads UTF-8 without one as the ANSI code page.
{ printf '\357\273\277'; sed 's/$/\r/' "$source_dir/scripts/windows-readme.txt"; } > "$root/README.txt"

rm -f "$output/$name.zip"
(cd "$stage" && zip -q -r -X "$output/$name.zip" "$name")

# The uninstaller removes exactly the files the installer wrote, deepest folders last.
files="$stage/files.nsh"
(cd "$root" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|^|    Delete "$INSTDIR\\|; s|$|"|') >"$files"
(cd "$root" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|^|    RMDir "$INSTDIR\\|; s|$|"|') >>"$files"
# The picture of the welcome and finish pages (164 x 314, as NSIS wants it): Velmora's icon from assets/velmora.svg
# on white, drawn by librsvg and turned into a BMP by netpbm.
picture="$stage/wizard.bmp"
rsvg-convert -w 128 -h 128 --background-color=white "$source_dir/assets/velmora.svg" | pngtopnm |
    pnmpad -white -width 164 -height 314 -halign 0.5 -valign 0.35 | ppmtobmp -bpp 24 >"$picture" 2>/dev/null
setup="$output/velmora-$version-setup.exe"
rm -f "$setup"
makensis -V2 -DVERSION="$version" -DSTAGE="$root" -DFILES="$files" -DICON="$build/src/app/icon/velmora.ico" \
    -DPICTURE="$picture" \
    -DOUTFILE="$setup" "$source_dir/installer/velmora.nsi" >"$stage/makensis.log" ||
    { cat "$stage/makensis.log" >&2; echo "package-windows: makensis failed" >&2; exit 1; }
echo "$output/$name.zip"
echo "$setup"
