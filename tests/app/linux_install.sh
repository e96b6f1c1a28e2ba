#!/usr/bin/env bash
# The installed layout and the Debian package: `cmake --install` under a prefix of its own gives both programs,
# the text engine where velmora-headless finds it (a deck is translated against the fake service, its frames fitted),
# the desktop entry (desktop-file-validate) with its icons, the man pages and the bash completion; cpack packages
# the same files under /usr, with dependencies read off the libraries.
#   linux_install.sh BUILD FAKE_SERVICE PPTX_CYCLE
set -uo pipefail
build=$1 fake=$2 cycle=$3
work=$(mktemp -d)
fake_pid=
trap '[ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
for file in bin/velmora bin/velmora-headless lib/velmora/velmora-text-engine.so share/applications/velmora.desktop \
    share/icons/hicolor/scalable/apps/velmora.svg share/man/man1/velmora.1.gz share/man/man1/velmora-headless.1.gz \
    share/bash-completion/completions/velmora-headless; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 64 128 256; do
    [ -e "$prefix/share/icons/hicolor/${size}x$size/apps/velmora.png" ] || fail "no ${size}px icon"
done
desktop-file-validate "$prefix/share/applications/velmora.desktop" || fail "the desktop entry is not valid"
grep -qx 'Icon=velmora' "$prefix/share/applications/velmora.desktop" || fail "the desktop entry names another icon"
for page in velmora velmora-headless; do
    gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
    zcat "$prefix/share/man/man1/$page.1.gz" | grep -q '^\.SH OPTIONS' || fail "$page(1) has no options"
done

# Both programs answer --version and --help without a display.
for program in velmora velmora-headless; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --version) || fail "$program --version failed"
    [[ $out == "$program 0."* ]] || fail "$program --version: $out"
    env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --help >/dev/null || fail "$program --help failed"
done

# The installed velmora-headless finds its engine and fits the copy.
"$fake" >"$work/port" &
fake_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/port")
"$cycle" generate "$work/deck.pptx" 2 >/dev/null || fail "cannot generate a deck"
if ! LANG=C.UTF-8 "$prefix/bin/velmora-headless" --service "http://127.0.0.1:$port" "$work/deck.pptx" \
    >"$work/out" 2>"$work/err"; then
    fail "the installed velmora-headless failed: $(cat "$work/err")"
fi
[ -s "$work/err" ] && fail "the installed velmora-headless said: $(cat "$work/err")"
copy=$(sed -n 's/^copy written: //p' "$work/out")
[ -f "$copy" ] || fail "no copy named: $(cat "$work/out")"
unzip -p "$copy" 'ppt/slides/slide1.xml' | grep -q '<a:normAutofit fontScale=' || fail "the copy is not fitted"

# The completion offers options, and language names and codes.
completion() {
    bash -c 'shopt -s extglob; source "$1"; COMP_WORDS=("$2" "${@:3}"); COMP_CWORD=$(($# - 2))
             _velmora_headless; printf "%s\n" "${COMPREPLY[@]}"' _ \
        "$prefix/share/bash-completion/completions/velmora-headless" "$prefix/bin/velmora-headless" "$@"
}
completion --out | grep -qx -- '--output-dir' || fail "no --output-dir completion"
completion --target hebr | grep -qx "hebrew" || fail "no language name completion"
completion --target zh-t | grep -qx 'zh-tw' || fail "no language code completion"
completion --target haitian | grep -qx 'haitian\\ creole' || fail "a name with a blank is not quoted"

# The package holds the same files under /usr and depends on what the programs link.
if command -v dpkg-shlibdeps >/dev/null; then
    if (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1); then
        deb=$(ls "$work"/package/velmora_*_amd64.deb 2>/dev/null | head -n 1)
        [ -n "$deb" ] || fail "cpack made no velmora_<version>_amd64.deb"
        listed=$(dpkg-deb -c "$deb")
        for file in usr/bin/velmora usr/bin/velmora-headless usr/lib/velmora/velmora-text-engine.so \
            usr/share/applications/velmora.desktop usr/share/man/man1/velmora-headless.1.gz; do
            grep -q " \./$file\$" <<<"$listed" || fail "the package lacks /$file"
        done
        depends=$(dpkg-deb -f "$deb" Depends)
        for library in libqt6gui6 libqt6widgets6 libcurl4 libzip4 libpugixml1v5; do
            grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
        done
    else
        fail "cpack failed: $(tail -n 5 "$work/cpack.log")"
    fi
else
    echo "dpkg-shlibdeps (dpkg-dev) is absent: the package itself is not built"
fi
[ "$failures" -eq 0 ] && echo "installed layout and package: whole"
exit $((failures > 0))
