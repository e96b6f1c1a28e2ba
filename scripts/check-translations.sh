#!/usr/bin/env bash
# Fails when a sentence of the program's own (marked VELMORA_TR in src/) has no Simplified Chinese form in
# translations/velmora_zh_CN.ts, or the catalogue holds one the program no longer has, or when a string in src/
# reads like a sentence (two words or more) but is not marked: it would reach a user untranslated. A string that is
# no message (a name, text matched in an answer) carries "// untranslated: why" on its line or the line above.
# The build runs it.
#   bash scripts/check-translations.sh [LUPDATE]      (default: Debian's /usr/lib/qt6/bin/lupdate)
set -euo pipefail
lupdate=${1:-/usr/lib/qt6/bin/lupdate}
[ -x "$lupdate" ] || { echo "usage: check-translations.sh [LUPDATE]: $lupdate is not Qt's lupdate (qt6-l10n-tools installs it)" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unmarked=$(cd "$source_dir" && find src -name '*.cpp' -o -name '*.hpp' | sort | xargs perl -0777 -ne '
    my $text = $_;
    # Marked sentences go first: a VELMORA_TR call with its context and its literal pieces.
    $text =~ s{VELMORA_TR\(\s*"[^"]*"\s*,((?:\s*"(?:[^"\\\n]|\\.)*")+)\s*\)}{my $m = $&; $m =~ s/[^\n]//g; "VELMORA_TR()" . $m}ge;
    my @lines = split /\n/, $text, -1;
    for my $i (0 .. $#lines) {
        my $line = $lines[$i];
        next if $line =~ m{^\s*(//|#include|\*)} || $line =~ m{// untranslated:} ||
                ($i > 0 && $lines[$i - 1] =~ m{^\s*// untranslated:});
        $line =~ s{//[^"]*$}{};
        while ($line =~ m{"((?:[^"\\]|\\.)*)"}g) {
            my $literal = $1;
            # Text in Chinese is the window'"'"'s own and needs no catalogue.
            print "  $ARGV:", $i + 1, ": \"$literal\"\n"
                if $literal =~ m{[A-Za-z]{2,} [A-Za-z]{2,}} && $literal !~ m{[^\x00-\x7f]};
        }
    }')
if [ -n "$unmarked" ]; then
    echo "check-translations: these strings read like sentences but bypass the catalogue; mark them with" \
        "VELMORA_TR and pass them through sentence(), or, when no user reads them, say so with" \
        "\"// untranslated: why\" on the line:" >&2
    echo "$unmarked" >&2
    exit 1
fi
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
