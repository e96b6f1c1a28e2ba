#!/usr/bin/env bash
# The Windows automation layer, built with mingw-w64 and run under Wine against a fake PowerPoint server.
#   run_wine_tests.sh SOURCE_DIR WORK_DIR
# Exits 77 (skipped) where mingw-w64 or Wine is missing.
set -uo pipefail
source_dir=$1
work=$2
source "$source_dir/scripts/utf8-locale.sh" # Wine reads non-ASCII file names through the locale
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null || ! command -v wine >/dev/null; then
    echo "skipped: mingw-w64 ($compiler) or Wine is not installed (bash scripts/setup.sh --with-tests installs them)"
    exit 77
fi
failures=0
check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

rm -rf "$work"
mkdir -p "$work/bin" "$work/docs"
flags=(-std=c++17 -Wall -Wextra -Wpedantic -Werror -O1 -static -municode)
libs=(-lole32 -loleaut32 -luuid)
"$compiler" "${flags[@]}" -mwindows "$source_dir/tests/windows/fake_powerpoint.cpp" -o "$work/bin/POWERPNT.EXE" "${libs[@]}" || exit 1
"$compiler" "${flags[@]}" -I"$source_dir/src/powerpoint" "$source_dir/tests/windows/com_scenarios.cpp" \
    -I"$source_dir/src/common" "$source_dir/src/powerpoint/conversion.cpp" "$source_dir/src/powerpoint/com_windows.cpp" \
    "$source_dir/src/common/wide_text_windows.cpp" "$source_dir/src/common/random_tag.cpp" \
    "$source_dir/src/common/sentence.cpp" \
    -o "$work/bin/com_scenarios.exe" "${libs[@]}" || exit 1

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
source "$source_dir/tests/windows/wine_prefix.sh"
prefix_ready() {
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$work/wine.log" 2>&1
    wineserver -w
    [ "$(wine "$work/bin/com_scenarios.exe" 2>>"$work/wine.log" | tr -d '\r')" = "usage: com_scenarios detect | convert LEGACY-PATH" ]
}
boot_until_ready "$work/wine.log"
winpath() { winepath -w "$1" 2>/dev/null; }
clsid='{6C1B8F2E-5A3D-4E7B-9C1A-2F4D6E8A0B11}'
fake_key='HKCU\Software\VelmoraFakePowerPoint'
log="$work/calls.log"
set_fake() { wine reg add "$fake_key" /v "$1" /d "$2" /f >/dev/null 2>&1; }
scenario() { wine "$work/bin/com_scenarios.exe" "$@" 2>>"$work/wine.log" | tr -d '\r'; }
register() {
    wine reg add 'HKCR\PowerPoint.Application\CLSID' /ve /d "$clsid" /f >/dev/null 2>&1
    wine reg add "HKCR\\CLSID\\$clsid\\LocalServer32" /ve /d "$1" /f >/dev/null 2>&1
}
calls() { tr -d '\r' < "$log" 2>/dev/null | grep -v '^started\|^ended\|^close'; }
fresh_log() { rm -f "$log"; set_fake Log "$(winpath "$log")"; }
server_gone() {
    for _ in $(seq 100); do
        ! wine tasklist 2>/dev/null | grep -qi powerpnt && return 0
        sleep 0.1
    done
    return 1
}

# Nothing registered: absent, and a conversion fails with the code that says so.
out=$(scenario detect)
check "absent: check_pow is false" test "$out" = "check_pow=0"
out=$(scenario convert 'C:\\nothing.ppt')
check "absent: the conversion fails with CO_E_CLASSSTRING" grep -q "0x800401F3" <<<"$out"

# Registered, but no server at that path.
register 'C:\\nowhere\\POWERPNT.EXE'
out=$(scenario detect)
check "registered without a server: check_pow is false" test "$out" = "check_pow=0"

register "$(winpath "$work/bin/POWERPNT.EXE")"
set_fake Template "$(winpath "$source_dir/tests/windows/converted.pptx")"
for name in "Microsoft PowerPoint" "Microsoft Powerpoint" "Microsoft PowerPoint " "WPS Presentation"; do
    fresh_log
    set_fake Name "$name"
    out=$(scenario detect)
    expected=0
    [ "$name" = "Microsoft PowerPoint" ] && expected=1
    check "name [$name]: check_pow=$expected" test "$out" = "check_pow=$expected"
    check "name [$name]: nothing but the text form is asked" test "$(calls)" = "$(printf 'create\nName get')"
    wine taskkill /im POWERPNT.EXE >/dev/null 2>&1
    server_gone
done

# A full conversion: the order of the calls, the bytes of the copy, a file of the user's left alone.
set_fake Name "Microsoft PowerPoint"
fresh_log
printf 'legacy bytes' > "$work/docs/talk.ppt"
printf 'the user'"'"'s own talk.pptx' > "$work/docs/talk.pptx"
legacy=$(winpath "$work/docs/talk.ppt")
out=$(scenario convert "$legacy")
copy=$(sed -n 's/^load_path=//p' <<<"$out")
check "conversion: job path is the legacy path with x" grep -qxF "job_path=${legacy}x" <<<"$out"
expected_calls=$(printf 'create\nVisible put 1\nPresentations get\nOpen call %s\nSaveAs call %s' "$legacy" "$copy")
check "conversion: Visible, Presentations, Open, SaveAs in order" test "$(calls)" = "$expected_calls"
check "conversion: the server was asked to close" grep -q '^close' "$log"
check "conversion: the server is gone when the conversion returns" bash -c '! wine tasklist 2>/dev/null | grep -qi powerpnt'
server_gone
unix_copy=$(winepath -u "$copy" 2>/dev/null)
check "conversion: the copy holds the bytes PowerPoint wrote" cmp -s "$unix_copy" "$source_dir/tests/windows/converted.pptx"
check "conversion: an existing talk.pptx is untouched" test "$(cat "$work/docs/talk.pptx")" = "the user's own talk.pptx"
rm -f "$unix_copy"

# Open fails: the error carries the server's text; nothing is written.
fresh_log
set_fake Fail Open
out=$(scenario convert "$legacy")
check "failing Open: the error names the call and the server's text" grep -q "Open failed.*fake failure in Open" <<<"$out"
check "failing Open: no file is written" test "$(ls -A "$work/docs" | wc -l)" = 2
wine taskkill /im POWERPNT.EXE >/dev/null 2>&1
server_gone
set_fake Fail ""

# A running instance started by hand is attached to, not started again.
fresh_log
wine "$work/bin/POWERPNT.EXE" /attach >/dev/null 2>&1 &
for _ in $(seq 50); do grep -q "started by hand" "$log" 2>/dev/null && break; sleep 0.1; done
sleep 0.5
out=$(scenario detect)
check "attach: check_pow is true" test "$out" = "check_pow=1"
check "attach: no second server was started" test "$(grep -c '^started' "$log")" = 1
wine taskkill /im POWERPNT.EXE >/dev/null 2>&1
server_gone
wineserver -k 2>/dev/null

echo "$failures failure(s)"
[ "$failures" -eq 0 ] || { echo "--- Wine's messages:"; tail -n 40 "$work/wine.log"; }
[ "$failures" -eq 0 ]
