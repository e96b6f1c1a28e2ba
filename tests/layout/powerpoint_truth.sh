#!/usr/bin/env bash
# The fit against PowerPoint's own: velmora-headless over the PowerPoint-saved decks of ../shared/truth, in both
# modes of ../shared/tools/ppt-truth (the stored fit calibrating the model, and the model alone), must store
# PowerPoint's scale within one step (2.5 %) on 88 % of the frames PowerPoint shrank and the same pair on 75 %
# (calibrated), within one step on 70 % (the model alone), and of the frames PowerPoint drew whole in a font with a
# metric twin (Calibri, Cambria, Arial, Times New Roman, Courier New) shrink at most 10 %, at most 3 % below 92.5 %.
# Prints the tool's tables.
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
/usr/bin/python3 - "$work/report" "$work/frames.tsv" <<'PY'
import csv, re, sys
report = open(sys.argv[1]).read()
failures = []
def mode(title):
    part = report[report.index(title):]
    found = re.search(r"shrunk frames (\d+): within a step (\d+), same pair (\d+)", part)
    return [int(x) for x in found.groups()]
def check(what, value, bound, at_least=True):
    ok = value >= bound if at_least else value <= bound
    print("%s %s: %.1f %% (%s %.0f %%)" % ("ok  " if ok else "FAIL", what, 100 * value, ">=" if at_least else "<=", 100 * bound))
    if not ok:
        failures.append(what)
n, within, same = mode("== mode A")
check("calibrated: within a step", within / n, 0.88)
check("calibrated: the same pair", same / n, 0.75)
n, within, same = mode("== mode B")
check("the model alone: within a step", within / n, 0.70)
rows = [r for r in csv.DictReader(open(sys.argv[2]), delimiter="\t") if r["class"] == "full"
        and r["latin"] in ("Calibri", "Cambria", "Arial", "Times New Roman", "Courier New")]
shrunk = [r for r in rows if r["prog_B"] != "100000/0"]
below = [r for r in rows if int(r["prog_B"].split("/")[0]) < 92500]
check("twin fonts drawn whole, shrunk by the model alone (%d frames)" % len(rows), len(shrunk) / len(rows), 0.10, False)
check("twin fonts drawn whole, below 92.5 %", len(below) / len(rows), 0.03, False)
sys.exit(1 if failures else 0)
PY
