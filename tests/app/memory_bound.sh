#!/usr/bin/env bash
# The job's memory stays under 1 GiB on the decks that press on the bound for parsed XML (768 MiB): two slides of
# 402 MB of empty elements in a 788 KB file, one slide of 511 MB that is written again whole, and 13,000 runs that
# each get a 64 KiB answer (more than the bound holds). A deck of 300 MB of stored media saves holding one copy of
# its bytes: under its size and 150 MiB, its media copied as they were stored. Built from code here; peak resident memory as /usr/bin/time reports it.
#   memory_bound.sh PPTX_CYCLE LEAN_FAKE VELMORA_HEADLESS
set -uo pipefail
cycle=$1 fake=$2 headless=$3
[ -x /usr/bin/time ] || { echo "skipped: /usr/bin/time is missing (bash scripts/setup.sh --with-tests installs it)"; exit 77; }
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
start_fake() { # file, then the fake's options; the fake's address goes into the file's .url
    local file=$1
    shift
    "$fake" "$@" >"$work/$file" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/$file" ] && break; sleep 0.05; done
    echo "http://127.0.0.1:$(head -1 "$work/$file")" >"$work/$file.url"
}
start_fake plain.port
start_fake long.port --answer-bytes 65536
plain=$(cat "$work/plain.port.url")
long_answers=$(cat "$work/long.port.url")
"$cycle" memory "$work/tiny.pptx" tiny 2 402 0
"$cycle" memory "$work/long.pptx" long 1 511 0
"$cycle" memory "$work/many.pptx" many 1 0 13000
# Two such slides: the bound holds for one slide at a time, so each keeps only what a lone slide keeps.
"$cycle" memory "$work/many2.pptx" many 2 0 13000
"$cycle" media "$work/media.pptx" 300
failures=0
media_mib=$(($(stat -c %s "$work/media.pptx") / 1048576))
/usr/bin/time -f "%M" -o "$work/peak" timeout 600 "$headless" --service "$plain" "$work/media.pptx" \
    >"$work/media.out" 2>"$work/err"
status=$?
peak_mib=$(($(tail -1 "$work/peak") / 1024))
copy=$(ls "$work"/media_*.pptx 2>/dev/null | head -1)
if [ "$status" -ne 0 ] || [ "$peak_mib" -gt $((media_mib + 150)) ] || [ -z "$copy" ] ||
    ! "$cycle" same-entries "$work/media.pptx" "$copy" ppt/media/ >"$work/same"; then
    echo "FAIL media.pptx (${media_mib} MiB): peak ${peak_mib} MiB, status $status, $(cat "$work/same" 2>/dev/null)$(tail -c 200 "$work/err")"
    failures=$((failures + 1))
else
    echo "ok   media.pptx (${media_mib} MiB): peak ${peak_mib} MiB, $(cat "$work/same")"
fi
rm -f "$work"/media*.pptx
for case in "tiny $plain" "long $plain" "many $long_answers" "many2 $long_answers"; do
    read -r deck url <<<"$case"
    /usr/bin/time -f "%M" -o "$work/peak" timeout 600 "$headless" --service "$url" "$work/$deck.pptx" \
        >"$work/$deck.out" 2>"$work/err"
    status=$?
    peak_mib=$(($(tail -1 "$work/peak") / 1024))
    if [ "$peak_mib" -ge 1024 ] || [ "$status" -eq 124 ]; then
        echo "FAIL $deck.pptx: peak ${peak_mib} MiB (status $status)"
        failures=$((failures + 1))
    else
        echo "ok   $deck.pptx: peak ${peak_mib} MiB (status $status: $(tail -c 200 "$work/err" | tr '\n' ' ')$(tail -1 "$work/$deck.out" | cut -c1-80))"
    fi
done
# "warning: 807 text(s) ..." (or "警告:807 处..."): the runs that kept their text.
kept() { grep -oE '(警告:|warning: )[0-9]+' "$work/$1.out" | head -1 | grep -oE '[0-9]+' || echo 0; }
one=$(kept many) two=$(kept many2)
if [ "$one" -gt 0 ] && [ "$two" -gt "$one" ] && [ "$two" -le $((2 * one + 50)) ]; then
    echo "ok   runs kept at the bound: $one on one slide, $two on two"
else
    echo "FAIL runs kept at the bound: $one on one slide, $two on two (each slide should keep about $one)"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
