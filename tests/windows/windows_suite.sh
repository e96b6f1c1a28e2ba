#!/usr/bin/env bash
# The Windows build of Velmora, cross-built with mingw-w64 and the libraries of ../shared/mingw, tested under Wine.
# One step at a time, as CTest runs them (tests/CMakeLists.txt):
#   windows_suite.sh build      SOURCE_DIR WORK_DIR                        scripts/build-windows.sh with the tests, a fresh prefix
#   windows_suite.sh unit       SOURCE_DIR WORK_DIR TEST_NAME              run one test executable under Wine
#   windows_suite.sh end-to-end SOURCE_DIR WORK_DIR LINUX_HEADLESS FAKE    the corpus, Windows copies = Linux copies
#   windows_suite.sh console    SOURCE_DIR WORK_DIR LINUX_HEADLESS FAKE    the lines through a pipe and on a console
#   windows_suite.sh proxy      SOURCE_DIR WORK_DIR FAKE                   the proxy of the system settings, on and off
#   windows_suite.sh errors     SOURCE_DIR WORK_DIR FAKE                   a system error text, exactly, on a read-only folder
#   windows_suite.sh held       SOURCE_DIR WORK_DIR FAKE                   files another program holds, in Chinese
#   windows_suite.sh traditional SOURCE_DIR WORK_DIR                       the help and a usage error for Taiwan and Hong Kong
#   windows_suite.sh package    SOURCE_DIR WORK_DIR FAKE                   the portable zip, run from a fresh prefix
#   windows_suite.sh installer  SOURCE_DIR WORK_DIR FAKE                   setup.exe /S and the installed program
#   windows_suite.sh window     SOURCE_DIR WORK_DIR FAKE SCREENSHOT_TOOL   the whole window flow of the installed velmora.exe
#   windows_suite.sh uninstall  SOURCE_DIR WORK_DIR                        uninstall.exe /S leaves nothing behind
# Exits 77 (skipped) where ../shared/mingw, mingw-w64 or Wine is missing.
set -uo pipefail
step=$1
source_dir=$(cd "$2" && pwd)
source "$source_dir/scripts/utf8-locale.sh" # Wine reads the tests' Chinese file names through the locale
work=$3
mingw="$source_dir/../shared/mingw"
compiler=x86_64-w64-mingw32-g++-posix
if [ ! -f "$mingw/unpack.sh" ]; then
    echo "skipped: the Windows libraries (../shared/mingw beside the source tree) are absent"
    exit 77
fi
if ! command -v "$compiler" >/dev/null || ! command -v wine >/dev/null; then
    echo "skipped: mingw-w64 ($compiler) or Wine is not installed (bash scripts/setup.sh --with-tests installs them)"
    exit 77
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
build="$work/build/out"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64 WINEPREFIX="$work/prefix"
unset DISPLAY
# A wineserver of the step before may be on its way out; a client that meets it then is cut off ("recvmsg:
# Connection reset by peer"). Waiting for it to end starts each step with a server of its own.
[ -d "$WINEPREFIX" ] && wineserver -w 2>/dev/null

fail() {
    echo "FAIL $*"
    exit 1
}

# The programs of the build folder find Qt's DLLs, the runtime those need and the platform plugin as the packaged
# ones find them beside themselves. Not for the package's steps, which must stand on their own.
use_build_qt() {
    local qt_mingw="$work/build/mingw/velmora-mingw/qt6-mingw"
    local runtime winpthread
    runtime=$(dirname "$("$compiler" -print-file-name=libstdc++-6.dll)")
    winpthread=$(dirname "$("$compiler" -print-file-name=libwinpthread-1.dll)")
    WINEPATH="$(winepath -w "$qt_mingw/bin");$(winepath -w "$runtime");$(winepath -w "$winpthread")"
    QT_PLUGIN_PATH=$(winepath -w "$qt_mingw/plugins")
    export WINEPATH QT_PLUGIN_PATH
}

source "$source_dir/tests/windows/wine_prefix.sh"
prefix_ready() { wine cmd /c echo ready 2>>"$work/wine.log" | tr -d '\r' | grep -qx ready; }
fresh_prefix() {
    rm -rf "$WINEPREFIX"
    boot_until_ready "$work/wine.log"
}

# Sets in_locale to the command prefix that runs a program in the locale NAME.UTF-8 (Wine reads the user's language
# from the Unix locale), compiled into the work folder: the machine's own locales stay as they are.
use_locale() {
    if [ ! -d "$work/locales/$1.UTF-8" ]; then
        command -v localedef >/dev/null && [ -f "/usr/share/i18n/locales/$1" ] ||
            { echo "skipped: the locale sources are missing (bash scripts/setup.sh --with-tests installs locales)"; exit 77; }
        mkdir -p "$work/locales"
        localedef -i "$1" -f UTF-8 "$work/locales/$1.UTF-8" >>"$work/locales.log" 2>&1 || fail "localedef $1"
    fi
    in_locale=(env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE LOCPATH="$work/locales" LANG="$1.UTF-8")
}

# Starts the lean fake service (a Linux program: Wine's programs reach it on 127.0.0.1) and sets url.
start_fake() {
    "$1" >"$work/fake.port" &
    fake=$!
    trap 'kill $fake 2>/dev/null' EXIT
    for _ in $(seq 100); do [ -s "$work/fake.port" ] && break; sleep 0.05; done
    url="http://127.0.0.1:$(head -1 "$work/fake.port")"
}

case "$step" in
build)
    started=$(date +%s)
    # The version changes with every commit: packages of an earlier one would stand beside this one's.
    rm -rf "$work/dist"
    # The very command users run, with the test programs on top.
    VELMORA_WINDOWS_TESTS=ON bash "$source_dir/scripts/build-windows.sh" "$work/build" "$work/dist" || fail "the Windows build"
    fresh_prefix || fail "no working Wine prefix"
    # What other programs do to Velmora's files and window.
    "$compiler" -std=c++17 -Wall -Wextra -Wpedantic -Werror -O1 -static -municode \
        "$source_dir/tests/windows/windows_probe.cpp" -o "$work/build/windows_probe.exe" || fail "building windows_probe.exe"
    echo "ok   built, packaged and prefix ready in $(($(date +%s) - started)) s"
    # Both programs carry the icon, the version details and the manifest as resources.
    for exe in velmora velmora-headless; do
        resources=$(wrestool -l "$build/src/app/$exe.exe") || fail "cannot list the resources of $exe.exe"
        for kind in "type=14" "type=16" "type=24"; do
            grep -q -- "--$kind " <<<"$resources" || fail "$exe.exe has no resource of $kind: $resources"
        done
        version=$(wrestool -x --raw --type=16 "$build/src/app/$exe.exe" | strings -el)
        for value in ProductVersion "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" \
            "Orvantis Brenwick" FileDescription LegalCopyright; do
            grep -qF "$value" <<<"$version" || fail "the version details of $exe.exe lack $value"
        done
    done
    echo "ok   both programs carry the icon, the version details and the manifest"
    ;;
unit)
    cd "$build/tests" || fail "no Windows build"
    timeout 300 wine "./$4.exe" 2>>"$work/wine.log" | tr -d '\r'
    status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || fail "$4.exe under Wine (status $status)"
    ;;
end-to-end)
    use_build_qt
    start_fake "$5"
    # A folder whose name holds Chinese characters and a blank, on both sides.
    windows="$work/end-to-end/演示 文稿"
    linux="$work/end-to-end/linux"
    rm -rf "$work/end-to-end"
    mkdir -p "$windows" "$linux"
    decks=()
    for deck in "$source_dir/../shared/corpus/pptx/"*x; do
        cp "$deck" "$windows/" && cp "$deck" "$linux/"
        decks+=("$(basename "$deck")")
    done
    (cd "$windows" && timeout 300 wine "$build/src/app/velmora-headless.exe" --service "$url" "${decks[@]}" \
        >"$work/windows.out" 2>"$work/windows.err")
    windows_status=$?
    (cd "$linux" && timeout 300 "$4" --service "$url" "${decks[@]}" >"$work/linux.out" 2>"$work/linux.err")
    linux_status=$?
    [ "$windows_status" -eq "$linux_status" ] || fail "exit status $windows_status on Windows, $linux_status on Linux"
    cmp -s "$work/windows.err" "$work/linux.err" || fail "the error lines differ: $(diff "$work/windows.err" "$work/linux.err")"
    compared=0
    rescaled=0
    for deck in "${decks[@]}"; do
        copy="${deck%?????}_已翻译-译.pptx"
        [ -f "$linux/$copy" ] || continue
        [ -f "$windows/$copy" ] || fail "no Windows copy of $deck"
        # Every entry equal, but the fitted scales, which follow the fonts the system has.
        differing=$(python3 "$source_dir/tests/windows/compare_copies.py" "$linux/$copy" "$windows/$copy") ||
            fail "the copies of $deck differ: $differing"
        rescaled=$((rescaled + differing))
        compared=$((compared + 1))
    done
    [ "$compared" -gt 0 ] || fail "no copy was made"
    echo "ok   $compared copies made by velmora-headless.exe equal the Linux build's, entry for entry but for the fitted scale of $rescaled frames (Wine's fonts)"
    ;;
console)
    use_build_qt
    start_fake "$5"
    folder="$work/console/讲稿 一"
    rm -rf "$work/console"
    mkdir -p "$folder"
    cp "$source_dir/../shared/corpus/pptx/oxsdk-typical.pptx" "$folder/deck.pptx"
    # Through a pipe: the very bytes the Linux build writes, "\r" and "\n" untranslated.
    (cd "$folder" && timeout 120 wine "$build/src/app/velmora-headless.exe" --service "$url" deck.pptx >"$work/pipe.out")
    (cd "$folder" && timeout 120 "$4" --service "$url" deck.pptx >"$work/pipe-linux.out")
    # The note on tables that outgrow a slide depends on the fonts each system measures in: Wine has none of
    # Windows' own nor Linux's stand-ins, so that line is left out of the comparison.
    for side in pipe pipe-linux; do grep -av '^note: ' "$work/$side.out" >"$work/$side.compared"; done
    cmp "$work/pipe.compared" "$work/pipe-linux.compared" ||
        fail "the Windows program's piped lines differ from the Linux build's"
    echo "ok   through a pipe the lines are byte for byte the Linux build's"
    # On a console (a terminal that script provides, which Wine turns into a console): readable Chinese. The
    # wineserver of the runs above is let end first: a console started while it shuts down can end before the
    # program runs, with nothing on it, and such a start is tried once more.
    for _ in 1 2; do
        wineserver -w 2>/dev/null
        (cd "$folder" && timeout 120 script -qec "wine '$build/src/app/velmora-headless.exe' --service '$url' deck.pptx" \
            "$work/console.typescript" >/dev/null 2>&1 </dev/null)
        grep -qF "翻译进度" "$work/console.typescript" && break
    done
    for line in "翻译进度:100.0%" "翻译完成" "成功!: 翻译完毕,文件已保存至源文件目录"; do
        grep -qF "$line" "$work/console.typescript" || fail "the console does not show \"$line\": $(cat -v "$work/console.typescript" | tail -c 600)"
    done
    echo "ok   on a console the Chinese lines read as written"
    ;;
proxy)
    use_build_qt
    # The proxy as Internet Options or Settings > Network > Proxy store it, in the binary layout Windows uses:
    # version, counter, flags (1 direct, 2 proxy), then proxy, bypass list and script address, each after its length.
    "$4" --log "$work/proxy.log" >"$work/proxy.port" &
    proxy_pid=$!
    trap 'kill $proxy_pid 2>/dev/null' EXIT
    for _ in $(seq 100); do [ -s "$work/proxy.port" ] && break; sleep 0.05; done
    : >"$work/proxy.log"
    le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
    counted() { printf '%s' "$(le32 ${#1})"; printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
    system_proxy() { # flags
        local settings
        settings="46000000$(le32 1)$(le32 "$1")$(counted "127.0.0.1:$(head -1 "$work/proxy.port")")$(counted '<local>')$(counted '')"
        wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
            /v DefaultConnectionSettings /t REG_BINARY /d "$settings" /f >>"$work/wine.log" 2>&1 || fail "reg add"
    }
    rm -rf "$work/proxy-job" && mkdir -p "$work/proxy-job"
    cp "$source_dir/../shared/corpus/pptx/oxsdk-typical.pptx" "$work/proxy-job/deck.pptx"
    no_proxy_variables=(env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u all_proxy -u ALL_PROXY)
    # The address only the proxy knows: without the proxy the name cannot even be looked up.
    system_proxy 3
    (cd "$work/proxy-job" && timeout 120 "${no_proxy_variables[@]}" wine "$build/src/app/velmora-headless.exe" \
        --service http://translate.invalid deck.pptx >"$work/proxy.out" 2>&1) ||
        fail "through the system proxy: $(tr -d '\r' <"$work/proxy.out" | tail -3)"
    [ -f "$work/proxy-job/deck_已翻译-译.pptx" ] || fail "no copy made through the system proxy"
    requests=$(grep -c '^GET http://translate.invalid/translate_a/single ' "$work/proxy.log")
    [ "$requests" -gt 1 ] || fail "the proxy saw no request: $(head -3 "$work/proxy.log")"
    echo "ok   with no proxy variable the $requests requests go through the proxy of the system settings"
    system_proxy 1
    : >"$work/proxy.log"
    (cd "$work/proxy-job" && timeout 120 "${no_proxy_variables[@]}" wine "$build/src/app/velmora-headless.exe" \
        --service http://translate.invalid deck.pptx >"$work/proxy.out" 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "with the system proxy off the job ended with status $status"
    grep -q "could not reach the translation service" "$work/proxy.out" || fail "$(tr -d '\r' <"$work/proxy.out" | tail -3)"
    [ ! -s "$work/proxy.log" ] || fail "with the system proxy off the proxy still saw $(head -1 "$work/proxy.log")"
    echo "ok   with the system proxy switched off the requests go direct"
    ;;
errors)
    use_build_qt
    # A folder on a read-only file system: the one refusal that even root meets. Needs mount, so root.
    readonly="$work/errors/只读"
    mkdir -p "$readonly"
    mount -t tmpfs tmpfs "$readonly" 2>/dev/null || { echo "skipped: mounting a read-only folder needs root"; exit 77; }
    trap 'umount "$readonly" 2>/dev/null' EXIT
    cp "$source_dir/../shared/corpus/pptx/oxsdk-typical.pptx" "$readonly/deck.pptx"
    mount -o remount,ro "$readonly" || fail "cannot make $readonly read-only"
    start_fake "$4"
    # start_fake set its own trap: the mount must go as well, or it outlives the run and its build folder.
    trap 'kill $fake 2>/dev/null; umount "$readonly" 2>/dev/null' EXIT
    (cd "$readonly" && LANG=C.UTF-8 timeout 120 wine "$build/src/app/velmora-headless.exe" --service "$url" deck.pptx \
        >"$work/errors.out" 2>"$work/errors.err")
    status=$?
    [ "$status" -eq 1 ] || fail "a read-only folder: status $status"
    # The system's own words in UTF-8, ended as every other line: no code page, no "\r\n".
    printf 'velmora-headless: deck.pptx: save: cannot write "deck_已翻译-译.pptx": Access denied.\n' >"$work/errors.expected"
    cmp -s "$work/errors.err" "$work/errors.expected" || fail "the error line's bytes: $(od -c "$work/errors.err" | tail -4)"
    echo "ok   a folder that cannot be written: the system's error text in UTF-8, one line"
    ;;
held)
    use_build_qt
    use_locale zh_CN
    "$4" --log "$work/held.log" >"$work/held.port" &
    fake=$!
    trap 'kill $fake 2>/dev/null' EXIT
    for _ in $(seq 100); do [ -s "$work/held.port" ] && break; sleep 0.05; done
    url="http://127.0.0.1:$(head -1 "$work/held.port")"
    folder="$work/held/讲稿"
    rm -rf "$work/held" && mkdir -p "$folder"
    cp "$source_dir/../shared/corpus/pptx/oxsdk-typical.pptx" "$folder/演示.pptx"
    # Holds $1 as PowerPoint holds an open presentation, until release.
    hold() {
        rm -f "$folder/held.marker"
        (cd "$folder" && timeout 150 "${in_locale[@]}" wine "$work/build/windows_probe.exe" hold "$1" held.marker 2>>"$work/wine.log") &
        holder=$!
        for _ in $(seq 300); do [ -e "$folder/held.marker" ] && return 0; sleep 0.1; done
        fail "windows_probe.exe did not hold $1"
    }
    # Translates 演示.pptx while $1 is held; sets status.
    run_while_held() {
        hold "$1"
        : >"$work/held.log"
        (cd "$folder" && timeout 120 "${in_locale[@]}" wine "$build/src/app/velmora-headless.exe" --service "$url" \
            演示.pptx >"$work/held.out" 2>"$work/held.err")
        status=$?
        rm -f "$folder/held.marker"
        wait "$holder"
    }
    hint="（另一个程序打开了此文件：请在打开它的程序中关闭它，然后重试）"

    run_while_held 演示.pptx
    [ "$status" -eq 1 ] || fail "a held input: status $status"
    # The system's own words for a sharing violation, whatever they are, then the hint.
    grep -qxE "velmora-headless: 演示\.pptx: 无法打开 \"演示\.pptx\"：[^A-Za-z]+$hint" "$work/held.err" ||
        fail "a held input: $(cat "$work/held.err")"
    [ ! -s "$work/held.log" ] || fail "a held input reached the service: $(head -1 "$work/held.log")"
    echo "ok   a held input is refused before any request: $(cat "$work/held.err")"

    # An older copy another program holds: refused after the one request its name needs, before any run's, and
    # neither the copy nor the input changes.
    copy="$folder/演示_已翻译-译.pptx"
    printf 'the older copy' >"$copy"
    before=$(cd "$folder" && md5sum 演示.pptx 演示_已翻译-译.pptx)
    run_while_held 演示_已翻译-译.pptx
    [ "$status" -eq 1 ] || fail "a held older copy: status $status"
    grep -qxE "velmora-headless: 演示\.pptx: 保存：无法写入 \"演示_已翻译-译\.pptx\"：[^A-Za-z]+$hint" "$work/held.err" ||
        fail "a held older copy: $(cat "$work/held.err")"
    requests=$(grep -c . "$work/held.log")
    [ "$requests" -eq 1 ] || fail "a held older copy: the service saw $requests requests, not the name's alone"
    grep -qF "翻译完成" "$work/held.out" && fail "a held older copy: the job was done: $(tr -d '\r' <"$work/held.out" | tail -2)"
    [ "$(cd "$folder" && md5sum 演示.pptx 演示_已翻译-译.pptx)" = "$before" ] || fail "a held older copy: a file changed"
    [ "$(find "$folder" -mindepth 1 | wc -l)" -eq 2 ] || fail "a held older copy left $(ls "$folder")"
    echo "ok   a held older copy is refused after the name's request alone, and nothing changes: $(cat "$work/held.err")"
    ;;
traditional)
    use_build_qt
    for language in zh_TW zh_HK; do
        use_locale "$language"
        "${in_locale[@]}" wine "$build/src/app/velmora-headless.exe" --help 2>>"$work/wine.log" | tr -d '\r' >"$work/help.$language"
        "${in_locale[@]}" wine "$build/src/app/velmora-headless.exe" --targt 法語 2>&1 >/dev/null | tr -d '\r' >"$work/usage.$language"
        grep -q '^  --target ' "$work/help.$language" || fail "$language: no help: $(head -3 "$work/help.$language")"
        # Traditional throughout: Traditional Chinese conversion changes nothing but the two names the language
        # table spells in Simplified (the defaults), and no line is English.
        for text in help usage; do
            opencc -c s2t.json -i "$work/$text.$language" | sed 's/自動檢測/自动检测/g; s/簡體中文/简体中文/g' |
                cmp -s - "$work/$text.$language" || fail "$language: the $text is not Traditional: $(
                    opencc -c s2t.json -i "$work/$text.$language" | diff "$work/$text.$language" - | head -4)"
            english=$(grep -vP '\p{Han}' "$work/$text.$language" | grep -P '[a-z]{3,} [a-z]{3,} [a-z]{3,}') &&
                fail "$language: English in the $text: $english"
        done
        # Every name the help quotes is one --target takes: a missing file, not an unknown language, is refused.
        names=$(grep -oP '“\K[^”]+(?=”)' "$work/help.$language" | grep -v '^velmora-headless')
        [ -n "$names" ] || fail "$language: the help quotes no language name"
        for name in $names 简体中文; do
            refusal=$("${in_locale[@]}" wine "$build/src/app/velmora-headless.exe" --target "$name" missing.pptx 2>&1 >/dev/null | tr -d '\r')
            grep -q 'missing\.pptx' <<<"$refusal" || fail "$language: --target $name is refused: $refusal"
        done
        echo "ok   $language: --help and a usage error are Traditional, and --target takes $(echo $names | tr '\n' ' ')"
    done
    ;;
package)
    start_fake "$4"
    zip=$(ls "$work/dist/"velmora-*-windows-x64.zip) || fail "no zip (the build step)"
    echo "ok   $(basename "$zip"): $(du -k "$zip" | cut -f1) KiB"
    # A prefix of its own, holding nothing but what the zip brings.
    export WINEPREFIX="$work/package-prefix"
    fresh_prefix || fail "no working Wine prefix"
    unzip -q "$zip" -d "$WINEPREFIX/drive_c/" || fail "unzip"
    program_dir=$(ls -d "$WINEPREFIX/drive_c/velmora-"*)
    cp "$source_dir/../shared/corpus/pptx/oxsdk-typical.pptx" "$program_dir/deck.pptx"
    (cd "$program_dir" && timeout 120 wine velmora-headless.exe --service "$url" deck.pptx >"$work/package.out" 2>&1) ||
        fail "velmora-headless.exe from the zip: $(tr -d '\r' <"$work/package.out" | tail -5)"
    [ -f "$program_dir/deck_已翻译-译.pptx" ] || fail "velmora-headless.exe from the zip made no copy"
    wineserver -w
    echo "ok   velmora-headless.exe runs from the unzipped package in a fresh prefix"
    ;;
installer)
    start_fake "$4"
    setup=$(ls "$work/dist/"velmora-*-setup.exe) || fail "no installer (the build step)"
    echo "ok   $(basename "$setup"): $(du -k "$setup" | cut -f1) KiB"
    export WINEPREFIX="$work/install-prefix"
    # The prefix's Desktop and Documents lead into a home of its own, never the user's.
    export HOME="$work/install-home"
    mkdir -p "$HOME"
    fresh_prefix || fail "no working Wine prefix"
    # A new Wine 8 prefix says it is Windows 7, which Qt 6 and so the installer refuse.
    wine winecfg -v win7 2>>"$work/wine.log"
    timeout 120 wine "$setup" /S '/D=C:\Seven\Velmora' 2>>"$work/wine.log"
    status=$?
    wineserver -w
    [ "$status" -eq 4 ] || fail "setup.exe /S on Windows 7 ended with status $status, not 4 (refused)"
    [ ! -e "$WINEPREFIX/drive_c/Seven" ] || fail "setup.exe /S on Windows 7 wrote C:\\Seven"
    echo "ok   on Windows 7 setup.exe /S refuses (status 4) and writes nothing"
    wine winecfg -v win10 2>>"$work/wine.log"
    timeout 120 wine "$setup" /S 2>>"$work/wine.log" || fail "setup.exe /S ended with status $?"
    wineserver -w
    local_appdata=$(wine cmd /c echo %LOCALAPPDATA% 2>>"$work/wine.log" | tr -d '\r')
    installed=$(winepath -u "$local_appdata\\Programs\\Velmora" 2>>"$work/wine.log")
    for file in velmora.exe velmora-headless.exe uninstall.exe README.txt Qt6Widgets.dll platforms/qwindows.dll; do
        [ -f "$installed/$file" ] || fail "setup.exe /S did not install $file into $installed"
    done
    [ "$(head -c 3 "$installed/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
        fail "README.txt does not start with a UTF-8 byte-order mark: $(head -c 8 "$installed/README.txt" | od -An -tx1)"
    echo "ok   setup.exe /S installs into %LOCALAPPDATA%\\Programs\\Velmora without administrator rights"
    mkdir -p "$work/installed-job"
    cp "$source_dir/../shared/corpus/pptx/oxsdk-typical.pptx" "$work/installed-job/deck.pptx"
    (cd "$work/installed-job" && timeout 120 wine "$installed/velmora-headless.exe" --service "$url" deck.pptx \
        >"$work/installed.out" 2>&1) || fail "the installed velmora-headless.exe: $(tr -d '\r' <"$work/installed.out" | tail -5)"
    [ -f "$work/installed-job/deck_已翻译-译.pptx" ] || fail "the installed velmora-headless.exe made no copy"
    echo "ok   the installed velmora-headless.exe translates a deck"
    start_menu=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>>"$work/wine.log" | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
    [ -f "$start_menu/Velmora.lnk" ] || fail "no Start-menu shortcut in $start_menu"
    strings -el "$start_menu/Velmora.lnk" | grep -qiF 'Programs\Velmora\velmora.exe' ||
        strings "$start_menu/Velmora.lnk" | grep -qiF 'Programs\Velmora\velmora.exe' ||
        fail "the shortcut does not point at the installed velmora.exe: $(strings -el "$start_menu/Velmora.lnk" | head -5)"
    key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
    values=$(wine reg query "$key" 2>>"$work/wine.log" | tr -d '\r')
    for value in DisplayName DisplayVersion Publisher DisplayIcon EstimatedSize UninstallString QuietUninstallString; do
        grep -q "^ *$value " <<<"$values" || fail "the Uninstall key lacks $value: $values"
    done
    grep -q 'QuietUninstallString.*uninstall.exe" /S' <<<"$values" || fail "QuietUninstallString: $values"
    echo "ok   the shortcut points at the installed velmora.exe and the Uninstall key holds its values"

    # Installed again into another folder: the first install goes, and the second works. (NSIS takes /D= unquoted,
    # and Wine quotes an argument with a blank: the folder has none.)
    other="$WINEPREFIX/drive_c/OtherPlace/Velmora"
    timeout 120 wine "$setup" /S '/D=C:\OtherPlace\Velmora' 2>>"$work/wine.log" || fail "setup.exe /S /D= ended with status $?"
    wineserver -w
    [ ! -e "$installed" ] || fail "the first install stays beside the second: $(find "$installed" | head -3)"
    rm -f "$work/installed-job/deck_已翻译-译.pptx"
    (cd "$work/installed-job" && timeout 120 wine "$other/velmora-headless.exe" --service "$url" deck.pptx \
        >"$work/installed.out" 2>&1) || fail "velmora-headless.exe installed in C:\\OtherPlace: $(tr -d '\r' <"$work/installed.out" | tail -3)"
    wine reg query "$key" /v InstallLocation 2>>"$work/wine.log" | grep -qF 'C:\OtherPlace\Velmora' ||
        fail "the Uninstall key does not name the second folder"
    echo "ok   installed again into C:\\OtherPlace\\Velmora: the first install is gone, the second translates"

    # While velmora-headless.exe runs (a service that takes its time), setup.exe and uninstall.exe refuse and
    # change nothing.
    "$4" --delay 200 --log "$work/slow.log" >"$work/slow.port" &
    slow=$!
    trap 'kill $fake $slow 2>/dev/null' EXIT
    for _ in $(seq 100); do [ -s "$work/slow.port" ] && break; sleep 0.05; done
    : >"$work/slow.log"
    (cd "$work/installed-job" && timeout 120 wine "$other/velmora-headless.exe" \
        --service "http://127.0.0.1:$(head -1 "$work/slow.port")" deck.pptx >/dev/null 2>&1 &)
    for _ in $(seq 600); do [ -s "$work/slow.log" ] && break; sleep 0.1; done
    [ -s "$work/slow.log" ] || fail "velmora-headless.exe did not start its job"
    listing() { (cd "$other" && find . -type f -printf '%p %s %T@\n' | sort); }
    before=$(listing)
    timeout 120 wine "$setup" /S 2>>"$work/wine.log"
    setup_status=$?
    timeout 120 wine "$other/uninstall.exe" /S '_?=C:\OtherPlace\Velmora' 2>>"$work/wine.log"
    uninstall_status=$?
    [ "$(listing)" = "$before" ] || fail "a refused setup or uninstall changed the install"
    wineserver -k 2>/dev/null
    wineserver -w
    kill "$slow" 2>/dev/null
    [ "$setup_status" -eq 3 ] || fail "setup.exe /S while velmora-headless.exe runs ended with status $setup_status, not 3"
    [ "$uninstall_status" -eq 3 ] || fail "uninstall.exe /S while velmora-headless.exe runs ended with status $uninstall_status, not 3"
    echo "ok   while velmora-headless.exe runs, setup.exe and uninstall.exe refuse (status 3) and change nothing"

    # Back into the default folder, with the desktop shortcut chosen the last time: C:\OtherPlace, which the
    # second install created, goes whole.
    wine reg add 'HKCU\Software\Velmora' /v DesktopShortcut /t REG_DWORD /d 1 /f >/dev/null 2>>"$work/wine.log"
    timeout 120 wine "$setup" /S "/D=$local_appdata\\Programs\\Velmora" 2>>"$work/wine.log" || fail "setup.exe /S back ended with status $?"
    wineserver -w
    [ -f "$installed/velmora.exe" ] || fail "the install back into the default folder"
    [ ! -e "$WINEPREFIX/drive_c/OtherPlace" ] || fail "the folders the second install created stay: $(find "$WINEPREFIX/drive_c/OtherPlace" | head -3)"
    desktop=$(winepath -u "$(wine cmd /c echo %USERPROFILE% 2>>"$work/wine.log" | tr -d '\r')\\Desktop")
    [ -f "$desktop/Velmora.lnk" ] || fail "the desktop shortcut chosen the last time was not made"
    wine reg query 'HKCU\Software\Velmora' /v DesktopShortcut 2>>"$work/wine.log" | grep -q '0x1' || fail "the choice is not kept"
    echo "ok   installed back: C:\\OtherPlace is gone, the desktop shortcut chosen the last time is made"
    ;;
uninstall)
    export WINEPREFIX="$work/install-prefix"
    # The prefix's Desktop and Documents lead into a home of its own, never the user's.
    export HOME="$work/install-home"
    mkdir -p "$HOME"
    installed=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>>"$work/wine.log" | tr -d '\r')\\Programs\\Velmora")
    start_menu=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>>"$work/wine.log" | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
    desktop=$(winepath -u "$(wine cmd /c echo %USERPROFILE% 2>>"$work/wine.log" | tr -d '\r')\\Desktop")
    key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
    [ -f "$installed/uninstall.exe" ] || fail "nothing installed (the installer step)"
    echo "the user's" >"$installed/notes.txt"
    timeout 120 wine "$installed/uninstall.exe" /S 2>>"$work/wine.log" || fail "uninstall.exe /S ended with status $?"
    wineserver -w
    [ "$(cd "$installed" && find . -mindepth 1)" = "./notes.txt" ] ||
        fail "uninstall.exe /S left more or less than the user's file: $(cd "$installed" && find . -mindepth 1 | head -5)"
    [ ! -e "$start_menu/Velmora.lnk" ] || fail "uninstall.exe /S left the Start-menu shortcut"
    [ ! -e "$desktop/Velmora.lnk" ] || fail "uninstall.exe /S left the desktop shortcut"
    wine reg query "$key" >/dev/null 2>&1 && fail "uninstall.exe /S left the Uninstall key"
    wine reg query 'HKCU\Software\Velmora' >/dev/null 2>&1 && fail "uninstall.exe /S left the program's key"
    echo "ok   uninstall.exe /S removes every file of ours, the shortcuts and the keys, and keeps the user's file"
    ;;
window)
    # The installed velmora.exe as a user drives it: under Xvfb with a window manager, with xdotool's clicks and
    # keys, every wait bounded.
    export WINEPREFIX="$work/install-prefix"
    # The prefix's Desktop and Documents lead into a home of its own, never the user's.
    export HOME="$work/install-home"
    mkdir -p "$HOME"
    installed=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>>"$work/wine.log" | tr -d '\r')\\Programs\\Velmora")
    [ -f "$installed/velmora.exe" ] || fail "nothing installed (the installer step)"
    for tool in Xvfb xwininfo xdotool openbox; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (bash scripts/setup.sh --with-tests)"; exit 77; }
    done
    # Each answer takes 40 ms: a job lasts long enough to ask the window to close in its middle.
    "$4" --delay 40 --log "$work/flow.log" >"$work/flow.port" &
    fake=$!
    # A wineserver session started without a display cannot show windows: this step starts its own.
    wineserver -k 2>/dev/null
    wineserver -w
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    trap 'wineserver -k 2>/dev/null; kill $fake $xvfb $openbox 2>/dev/null' EXIT
    for _ in $(seq 100); do [ -s "$work/display" ] && [ -s "$work/flow.port" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$work/display")"
    for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >"$work/openbox.log" 2>&1 &
    openbox=$!
    : >"$work/flow.log"
    rm -rf "$WINEPREFIX/drive_c/flow" && mkdir -p "$WINEPREFIX/drive_c/flow"
    cp "$source_dir/../shared/corpus/pptx/oxsdk-typical.pptx" "$WINEPREFIX/drive_c/flow/deck.pptx"
    (cd "$installed" && VELMORA_SERVICE="http://127.0.0.1:$(head -1 "$work/flow.port")" timeout 300 wine velmora.exe \
        >"$work/window.out" 2>"$work/window.err" &)
    # The ids of the windows that `xdotool search "$@"` finds. xdotool gives up with an X error when a window is
    # destroyed while it looks (a closing box, a program ending), which is no answer: it is asked again then.
    find_windows() {
        local ids
        for _ in $(seq 20); do
            ids=$(xdotool search "$@" 2>"$work/xdotool.err")
            grep -q "X Error" "$work/xdotool.err" || { [ -n "$ids" ] && echo "$ids"; return; }
            sleep 0.1
        done
        return 2
    }
    # Waits up to $1 quarter-seconds for a window whose whole title is $2; sets window.
    wait_window() {
        for _ in $(seq "$1"); do
            window=$(find_windows --name "^$2\$" | tail -1)
            [ -n "$window" ] && return 0
            sleep 0.25
        done
        return 1
    }
    # Waits up to $1 quarter-seconds until `xdotool search` with the other arguments finds no window.
    wait_gone() {
        local quarters=$1
        shift
        for _ in $(seq "$quarters"); do
            find_windows "$@" >/dev/null
            [ $? = 1 ] && return 0
            sleep 0.25
        done
        return 1
    }
    # Answers the box whose whole title is $1 with Return and waits until it is gone. A key typed before the box has
    # the focus is lost, so the box is activated first, and asked again while it stays; every wait is bounded.
    answer_box() {
        local box
        for _ in 1 2 3 4; do
            box=$(find_windows --onlyvisible --name "^$1\$" | tail -1)
            [ -n "$box" ] || return 0
            timeout 10 xdotool windowactivate --sync "$box" 2>/dev/null
            xdotool key Return
            wait_gone 40 --onlyvisible --name "^$1\$" && return 0
        done
        return 1
    }
    screenshot_tool=$5
    shot() { QT_QPA_PLATFORM=xcb "$screenshot_tool" --screen "$work/$1" >/dev/null 2>&1 || fail "no screenshot $1"; }
    wait_window 240 "Velmora   by: Orvantis Brenwick" || fail "velmora.exe showed no window: $(tr -d '\r' <"$work/window.err" | tail -5)"
    main_window=$window
    sleep 1
    printf '正在检测环境,请稍候......\r程序已成功启动           \n' >"$work/window.expected"
    cmp -s "$work/window.out" "$work/window.expected" || fail "the start-up lines: $(od -c "$work/window.out" | head)"
    # The client area: 600x60, its left edge at (W - 600) / 2 and its top below the title bar of a frame placed at
    # (H - 60) / 2.6178.
    geometry=$(xwininfo -id "$main_window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h, x, y}')
    read -r width height x y <<<"$geometry"
    [ "$width" = 600 ] && [ "$height" = 60 ] || fail "the window is ${width}x$height, not 600x60"
    # A fixed-size frame's border is a pixel narrower than a resizable one's.
    [ "$x" -ge $(((1280 - 600) / 2 - 1)) ] && [ "$x" -le $(((1280 - 600) / 2)) ] || fail "the window's left edge is at $x"
    top=$(((800 - 60) * 10000 / 26178))
    [ "$y" -ge "$top" ] && [ "$y" -le $((top + 40)) ] || fail "the window's client area starts at y=$y, not below $top"
    echo "ok   velmora.exe wrote both start-up lines and shows its 600x60 window at $x,$y"
    # Neither a double click on its title bar (a maximise request) nor a resize request changes it.
    xdotool mousemove --window "$main_window" 300 -12 click --repeat 2 --delay 80 1
    xdotool windowsize "$main_window" 900 300 2>/dev/null
    sleep 1
    size=$(xwininfo -id "$main_window" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h}')
    [ "$size" = 600x60 ] || fail "after a maximise and a resize request the window is $size, not 600x60"
    echo "ok   the window keeps 600x60 after a maximise and a resize request"
    # The same asked from inside Windows, as window-arranging tools ask: the client area stays 600x60 where it was.
    pushed=$(timeout 60 wine "$work/build/windows_probe.exe" push "Velmora   by: Orvantis Brenwick" 2>>"$work/wine.log" |
        tr -d '\r') || fail "windows_probe.exe push: $pushed"
    place=$(sed -n 's/^before 600x60 at //p' <<<"$pushed")
    [ -n "$place" ] || fail "before the requests: $pushed"
    moved=$(grep -v " 600x60 at $place\$" <<<"$pushed") && fail "the window gave way: $moved"
    [ "$(wc -l <<<"$pushed")" -eq 6 ] || fail "windows_probe.exe push did not ask everything: $pushed"
    echo "ok   ShowWindow(SW_MAXIMIZE), SC_MAXIMIZE, SetWindowPos and MoveWindow from another program leave it 600x60 at $place"

    # 选择文件, then the file's name typed into the dialog.
    xdotool mousemove --window "$main_window" 40 12 click 1
    wait_window 40 "请选择一个PPT文件" || fail "the file dialog did not open"
    sleep 0.5
    timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool type --delay 20 'C:\flow\deck.pptx'
    xdotool key Return
    wait_gone 40 --onlyvisible --name "^请选择一个PPT文件\$"
    sleep 0.5
    # 法语, the sixth target: five turns of the wheel over the drop-down. Its list stays closed, so no key can reach
    # a list that a busy machine has not opened yet.
    xdotool mousemove --window "$main_window" 480 10
    for _ in 1 2 3 4 5; do xdotool click 5; sleep 0.2; done
    sleep 0.5
    # 翻译, then 确定 in the confirmation box.
    xdotool mousemove --window "$main_window" 95 12 click 1
    wait_window 40 "提示" || fail "no confirmation box after 翻译"
    sleep 0.5
    shot flow-confirm.png
    answer_box "提示" || fail "the confirmation box takes no Return"
    wait_window 240 "成功!" || fail "no success box: $(tr -d '\r' <"$work/window.err" | tail -3)"
    sleep 0.5
    shot flow-success.png
    answer_box "成功!" || fail "the success box takes no Return"
    copy="$WINEPREFIX/drive_c/flow/deck_已翻译-译.pptx"
    [ -f "$copy" ] || fail "no copy beside the deck"
    unzip -p "$copy" ppt/slides/slide1.xml | grep -q -- '-译)</a:t>' || fail "the copy's runs carry no translation"
    grep -q ' tl=fr$' "$work/flow.log" || fail "the requests did not ask for French: $(head -2 "$work/flow.log")"
    grep -qv ' tl=fr$' "$work/flow.log" && fail "a request asked for another language: $(grep -v ' tl=fr$' "$work/flow.log" | head -2)"
    requests=$(grep -c . "$work/flow.log")
    echo "ok   choose a deck, pick 法语, 翻译, 确定: the success box, and the copy in French ($work/flow-success.png)"

    # While velmora.exe runs, setup.exe refuses in a box that the always-on-top window cannot cover.
    setup=$(ls "$work/dist/"velmora-*-setup.exe) || fail "no installer (the build step)"
    rm -f "$work/refused.status"
    (timeout 120 wine "$setup" 2>>"$work/wine.log"; echo $? >"$work/refused.status") &
    wait_window 240 "Velmora [0-9.]+" || fail "setup.exe showed no box while velmora.exe runs"
    box=$window
    sleep 0.5
    shot setup-while-running.png
    # Kept above like the always-on-top window, and stacked over it (the window manager's list runs bottom to top).
    xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
        fail "the box of setup.exe is not topmost: $(xprop -id "$box" _NET_WM_STATE)"
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    position() { local i=0; for id in $stacking; do [ "$((id))" = "$1" ] && echo "$i"; i=$((i + 1)); done; }
    [ "$(position "$box")" -gt "$(position "$main_window")" ] ||
        fail "the box of setup.exe is stacked under the window: $stacking (box $box, window $main_window)"
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
    for _ in $(seq 120); do [ -s "$work/refused.status" ] && break; sleep 0.25; done
    [ "$(cat "$work/refused.status" 2>/dev/null)" = 3 ] ||
        fail "setup.exe while velmora.exe runs ended with status $(cat "$work/refused.status" 2>/dev/null), not 3"
    echo "ok   while velmora.exe runs, setup.exe says so in a topmost box ($work/setup-while-running.png)"

    # Asked to close in the middle of a job (its close button, TASKKILL without /F): the job ends whole, and the
    # request is dropped with the clicks made meanwhile; asked again, the window closes.
    rm -f "$copy"
    : >"$work/flow.log"
    xdotool mousemove --window "$main_window" 95 12 click 1
    wait_window 40 "提示" || fail "no confirmation box for the second job"
    sleep 0.5
    answer_box "提示" || fail "the second job's confirmation box takes no Return"
    for _ in $(seq 100); do [ "$(grep -c . "$work/flow.log")" -gt 5 ] && break; sleep 0.1; done
    timeout 60 wine "$work/build/windows_probe.exe" close "Velmora   by: Orvantis Brenwick" 2>>"$work/wine.log" ||
        fail "windows_probe.exe close"
    asked_at=$(grep -c . "$work/flow.log")
    wait_window 240 "成功!" || fail "a job asked to close gave no success box: $(tr -d '\r' <"$work/window.err" | tail -3)"
    sleep 0.5
    answer_box "成功!" || fail "the second job's success box takes no Return"
    [ "$(grep -c . "$work/flow.log")" -eq "$requests" ] ||
        fail "asked to close, the job made $(grep -c . "$work/flow.log") of its $requests requests"
    unzip -tq "$copy" >/dev/null 2>&1 || fail "asked to close, the job left no whole copy"
    unzip -p "$copy" ppt/slides/slide1.xml | grep -q -- '-译)</a:t>' || fail "the copy made after the close request is not translated"
    sleep 1
    find_windows --name "^Velmora   by: Orvantis Brenwick\$" >/dev/null ||
        fail "a close request made during the job closed the window after it"
    timeout 60 wine "$work/build/windows_probe.exe" close "Velmora   by: Orvantis Brenwick" 2>>"$work/wine.log" ||
        fail "windows_probe.exe close, the second time"
    wait_gone 120 --name "^Velmora   by: Orvantis Brenwick\$" || fail "asked to close after the job, the window stays"
    echo "ok   asked to close after $asked_at of $requests requests, velmora.exe finishes the job and its copy; asked again, it closes"
    ;;
*)
    fail "unknown step $step"
    ;;
esac
