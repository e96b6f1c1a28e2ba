#!/usr/bin/env bash
# Runs box_stacking on Xvfb with the openbox window manager: every box and the file dialog must stack above the
# always-on-top main window. Skips (status 77) where Xvfb, openbox or xprop is missing.
#   run_box_stacking.sh BOX_STACKING [SCREENSHOT.png]
set -euo pipefail
tool="$1"
screenshot="${2:-}"
for command in Xvfb openbox xprop; do
    if ! command -v "$command" >/dev/null; then
        echo "skipped: $command is not installed (bash scripts/setup.sh --with-tests installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# The display answers before the window manager is started: on a loaded machine openbox has been seen to find
# no display a moment after Xvfb named it. Then openbox gets three tries.
for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
export HOME="$work" XDG_CONFIG_HOME="$work/config"
for attempt in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break 2
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "openbox did not start (attempt $attempt):"
    cat "$work/openbox.log"
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "Xvfb said:"; cat "$work/xvfb.log"; exit 1; }

QT_QPA_PLATFORM=xcb timeout 60 "$tool" ${screenshot:+"$screenshot"}
