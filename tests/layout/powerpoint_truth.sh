#!/usr/bin/env bash
# The fit against PowerPoint's own: velmora-headless over the PowerPoint-saved decks of ../shared/truth, in both
# modes of ../shared/tools/ppt-truth (the stored fit calibrating the model, and the model alone), must store
# PowerPoint's scale within one step (2.5 %) on 92 % of the frames PowerPoint shrank and the same pair on 85 %
# (calibrated), within one step on 80 % (the model alone), and of the frames PowerPoint drew whole in a font with a
# metric twin (Calibri, Cambria, Arial, Times New Roman, Courier New) shrink at most 10 %, at most 3 % below 92.5 %.
# A title PowerPoint stored at 90 % matches at any scale up to 90 %: PowerPoint stops titles there even where their
# text overflows, and the program goes on until the text fits. Prints the tool's tables.
#   powerpoint_truth.sh SOURCE_DIR VELMORA_HEADLESS
set -uo pipefail
source_dir=$1 headless=$2
tool="$source_dir/../shared/tools/ppt-truth/run.sh"
[ -f "$tool" ] && [ -d "$source_dir/../shared/truth/decks" ] ||
    { echo "skipped: ../shared/truth and its tool (beside the source tree) are absent"; exit 77; }
/usr/bin/python3 -c 'import lxml.etree' 2>/dev/null ||
    { echo "skipped: python3-lxml is missing (bash scripts/setup.sh --with-tests installs it)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
JOBS=2 bash "$tool" "$headless" "$work" | tee "$work/report"
/usr/bin/python3 - "$work/frames.tsv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1]), delimiter="\t"))
failures = []
def check(what, value, bound, at_least=True):
    ok = value >= bound if at_least else value <= bound
    print("%s %s: %.1f %% (%s %.0f %%)" % ("ok  " if ok else "FAIL", what, 100 * value, ">=" if at_least else "<=", 100 * bound))
    if not ok:
        failures.append(what)
def pair(text):
    scale, reduction = text.split("/")
    return int(scale), int(reduction)
def matched(row, mode, exact):
    program = pair(row["prog_" + mode])
    stored = int(row["fs"]), int(row["lr"])
    if row["ph"] in ("title", "ctrTitle") and stored == (90000, 0) and program[0] <= 90000:
        return True
    return program == stored if exact else abs(program[0] - stored[0]) <= 2500
def share(mode, exact):
    shrunk = [r for r in rows if r["class"] == "shrunk" and r["prog_" + mode]]
    return sum(matched(r, mode, exact) for r in shrunk) / len(shrunk)
check("calibrated: within a step", share("A", False), 0.92)
check("calibrated: the same pair", share("A", True), 0.85)
check("the model alone: within a step", share("B", False), 0.80)
whole = [r for r in rows if r["class"] == "full" and r["prog_B"]
         and r["latin"] in ("Calibri", "Cambria", "Arial", "Times New Roman", "Courier New")]
shrunk = [r for r in whole if r["prog_B"] != "100000/0"]
below = [r for r in whole if pair(r["prog_B"])[0] < 92500]
check("twin fonts drawn whole, shrunk by the model alone (%d frames)" % len(whole), len(shrunk) / len(whole), 0.10, False)
check("twin fonts drawn whole, below 92.5 %", len(below) / len(whole), 0.03, False)
sys.exit(1 if failures else 0)
PY
