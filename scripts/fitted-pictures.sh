#!/usr/bin/env bash
# Renders docs/NAME-before.png and docs/NAME-after.png: one corpus slide as it stands, and in its copy made by
# velmora-headless against the lean fake service (with FAKE_OPTIONS: --answer-chinese 1 answers in Chinese), each
# with the stored font scales baked into explicit sizes so that LibreOffice draws them as PowerPoint does. Needs a
# built test tree, ../shared/corpus, LibreOffice and poppler-utils (pdftoppm).
#   bash scripts/fitted-pictures.sh [BUILD_DIR [DECK PAGE [NAME [FAKE_OPTIONS...]]]]
#   (PAGE: of the PDF, which leaves hidden slides out; NAME: fitted by default)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build/test}" && pwd)
deck=${2:-$source_dir/../shared/corpus/pptx/poi-60810.pptx}
slide=${3:-9}
name=${4:-fitted}
shift $(($# < 4 ? $# : 4))
work=$(mktemp -d)
fake=
trap 'kill $fake 2>/dev/null || true; rm -rf "$work"' EXIT

cp "$deck" "$work/deck.pptx"
"$build/tests/lean_fake_service" "$@" >"$work/port" &
fake=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
(cd "$work" && "$build/src/app/velmora-headless" --service "http://127.0.0.1:$(head -1 port)" deck.pptx >/dev/null)
"$build/tests/bake_fitted_scale" "$work/deck.pptx" "$work/before.pptx"
"$build/tests/bake_fitted_scale" "$work/deck_已翻译-译.pptx" "$work/after.pptx"
for side in before after; do
    soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work" \
        "$work/$side.pptx" >/dev/null 2>&1
    pdftoppm -f "$slide" -l "$slide" -png -r 60 -singlefile "$work/$side.pdf" "$source_dir/docs/$name-$side"
done
echo "docs/$name-before.png, docs/$name-after.png: page $slide of $(basename "$deck")"
