#!/usr/bin/env python3
"""Derives the width factors of the faces the system lacks from the frames PowerPoint grew to their text.

  python3 scripts/width-factors.py [--check] FRAME_WIDTHS [DECKS_DIR]      (default DECKS_DIR: ../shared/truth/decks)

FRAME_WIDTHS is the build's tests/frame_widths. A frame PowerPoint grew to its text without wrapping is exactly as
wide as its widest line, so its width over the line the engine measures in the stand-in is the face's width over
the stand-in's. A factor is kept where its frames agree: at least five frames, and the middle eight tenths of their
ratios on one side of 1 and within a tenth of each other. Faces of a family with a metric twin (Calibri: Carlito,
...) get none: the twin has the face's widths, and what the boxes add to them is no width of the face. Writes src/layout/width_factors.inc and prints the table
the README shows (face, factor, frames, spread). --check writes nothing and fails when the file differs from what
the decks give."""
import os
import statistics
import subprocess
import sys
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


# The families the engine measures in their metric twins (src/layout/text_engine.cpp).
TWIN_FAMILIES = ("calibri", "cambria", "arial", "times new roman", "courier new")


def has_twin(face):
    words = " ".join(face.lower().replace("(", " ").split())
    return any(words == family or words.startswith(family + " ") for family in TWIN_FAMILIES)


def tenth(values, share):
    return values[min(len(values) - 1, int(share * len(values)))]


def main():
    arguments = sys.argv[1:]
    check = arguments[:1] == ["--check"]
    if check:
        arguments = arguments[1:]
    if len(arguments) not in (1, 2):
        sys.exit(__doc__)
    decks_dir = arguments[1] if len(arguments) == 2 else os.path.join(SOURCE, "..", "shared", "truth", "decks")
    if not os.path.isdir(decks_dir):
        print("skipped: %s is absent" % decks_dir)
        sys.exit(77)
    decks = sorted(os.path.join(decks_dir, name) for name in os.listdir(decks_dir) if name.endswith(".pptx"))
    if not decks:
        sys.exit("width-factors: no .pptx in %s" % decks_dir)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    output = subprocess.run([arguments[0]] + decks, capture_output=True, text=True, env=environment, check=True).stdout
    ratios = defaultdict(list)
    # A frame that several decks share (one template's) counts once.
    for line in sorted(set(output.splitlines())):
        face, bold, width, measured = line.split("\t")
        if float(measured) > 0:
            ratios[(face, bold == "1")].append(float(width) / float(measured))
    kept = []
    print("| face | factor | frames | spread (middle 80 %) |")
    print("|---|---|---|---|")
    for (face, bold), values in sorted(ratios.items(), key=lambda item: (-len(item[1]), item[0])):
        values.sort()
        low, high = tenth(values, 0.1), tenth(values, 0.9)
        factor = statistics.median(values)
        agree = len(values) >= 5 and (high < 1 or low > 1) and high - low <= 0.1 * factor and not has_twin(face)
        name = face + (" (bold)" if bold else "")
        verdict = "%.3f" % factor if agree else "twin" if has_twin(face) else "not used"
        print("| %s | %s | %d | %.3f-%.3f |" % (name, verdict, len(values), low, high))
        if agree:
            kept.append((face.lower(), bold, factor, len(values), high - low))
    target = os.path.join(SOURCE, "src", "layout", "width_factors.inc")
    text = ("// Written by scripts/width-factors.py from the frames PowerPoint grew to their text in ../shared/truth:\n"
            "// a face's width over its stand-in's. Face (lower case), bold, factor, frames, spread.\n")
    for face, bold, factor, frames, spread in sorted(kept):
        text += '{"%s", %s, %.4f, %d, %.3f},\n' % (face, "true" if bold else "false", factor, frames, spread)
    if check:
        if open(target).read() != text:
            sys.exit("width-factors: %s is not what the decks give; run python3 scripts/width-factors.py %s\n%s"
                     % (os.path.relpath(target, SOURCE), arguments[0], text))
        print("\nwidth-factors: %s holds the %d factors the decks give" % (os.path.relpath(target, SOURCE), len(kept)))
        return
    with open(target, "w") as out:
        out.write(text)
    print("\nwidth-factors: %d factors written to %s" % (len(kept), os.path.relpath(target, SOURCE)))


if __name__ == "__main__":
    main()
