#!/usr/bin/env bash
# Fails when a sentence of the program's own (marked VELMORA_TR in src/) has no Simplified Chinese form in
# translations/velmora_zh_CN.ts, or the catalogue holds one the program no longer has. The build runs it.
#   bash scripts/check-translations.sh LUPDATE
set -euo pipefail
lupdate=${1:?usage: check-translations.sh LUPDATE}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/translations/velmora_zh_CN.ts" "$work/check.ts"
"$lupdate" -silent -locations none -tr-function-alias QT_TRANSLATE_NOOP=VELMORA_TR "$source_dir/src" \
    -ts "$work/check.ts" >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log" >&2; exit 1; }
if grep -q 'type="unfinished"\|type="vanished"' "$work/check.ts"; then
    echo "check-translations: translations/velmora_zh_CN.ts lacks the Chinese form of these sentences, or holds" \
        "sentences the program no longer has:" >&2
    grep -B3 'type="unfinished"\|type="vanished"' "$work/check.ts" | grep '<source>' | sed 's/^ */  /' >&2
    echo "Update it: $lupdate -locations none -tr-function-alias QT_TRANSLATE_NOOP=VELMORA_TR src -ts" \
        "translations/velmora_zh_CN.ts, then give each new sentence its translation." >&2
    exit 1
fi
