#!/usr/bin/env bash
# Runs the three benchmarks on a built test tree (bash scripts/test.sh builds build/test):
#   bash bench/run.sh [BUILD_DIR] [REPEATS]
# The fake service is pinned to core 0 and the measured program to core 1.
set -euo pipefail
build="${1:-build/test}"
repeats="${2:-5}"
work=$(mktemp -d)
trap 'kill $fake 2>/dev/null || true; rm -rf "$work"' EXIT

taskset -c 0 "$build/tests/lean_fake_service" > "$work/port" &
fake=$!
while [ ! -s "$work/port" ]; do sleep 0.05; done
url="http://127.0.0.1:$(head -1 "$work/port")"

"$build/bench/pptx_cycle" generate "$work/deck.pptx" 1000
echo "== package cycle: load, walk and rewrite 100,000 runs, set every autofit, save"
for _ in $(seq "$repeats"); do taskset -c 1 "$build/bench/pptx_cycle" run "$work/deck.pptx" "$work/out.pptx"; done

echo "== hostile input: 20,000 runs under a shape tree of 200,000 attributes, then without the attributes"
"$build/bench/pptx_cycle" crowded "$work/crowded.pptx" 200000
"$build/bench/pptx_cycle" crowded "$work/plain.pptx" 0
for _ in $(seq "$repeats"); do
    taskset -c 1 "$build/bench/pptx_cycle" run "$work/crowded.pptx" "$work/out.pptx"
    taskset -c 1 "$build/bench/pptx_cycle" run "$work/plain.pptx" "$work/out.pptx"
done

echo "== hostile input: one run of 50 MB, then of 5 MB, split into pieces the service takes"
for _ in $(seq "$repeats"); do
    taskset -c 1 "$build/bench/client_requests" "$url" long 50
    taskset -c 1 "$build/bench/client_requests" "$url" long 5
done

echo "== translation client: sequential requests over one connection"
for _ in $(seq "$repeats"); do taskset -c 1 "$build/bench/client_requests" "$url" 100000; done

echo "== whole job: velmora-headless on the deck (100,001 requests)"
for _ in $(seq "$repeats"); do
    /usr/bin/time -f "seconds %e  peak_MiB %M" -o "$work/time" \
        taskset -c 1 "$build/src/app/velmora-headless" --service "$url" "$work/deck.pptx" > /dev/null
    awk '{ printf "runs_per_s %.0f  %s  peak_MiB %.1f\n", 100000 / $2, $0, $4 / 1024 }' "$work/time" | sed 's/peak_MiB [0-9]*  //'
done
