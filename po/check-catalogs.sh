#!/bin/sh
# Every catalog translates every label that the layout marks translatable,
# with nothing fuzzy, and the template lists exactly those labels, as
# po/update-template.sh writes it (its own header kept).
#   check-catalogs.sh LAYOUT.ui PO_DIR
set -eu
layout=$1
po=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xgettext --no-wrap -o "$work/layout.pot" "$layout" 2>/dev/null
status=0
msgcmp "$po/screen-selector.pot" "$work/layout.pot" --use-untranslated || status=1
msgcmp "$work/layout.pot" "$po/screen-selector.pot" --use-untranslated || status=1
"$po/update-template.sh" "$work/template.pot"
cmp -s "$work/template.pot" "$po/screen-selector.pot" ||
    { echo "screen-selector.pot is not what update-template.sh writes:";
      diff "$po/screen-selector.pot" "$work/template.pot"; status=1; }
for language in $(grep -v '^#' "$po/LINGUAS"); do
    # msgcmp counts a fuzzy or untranslated entry as missing.
    msgcmp "$po/$language.po" "$work/layout.pot" || { echo "$language: labels missing"; status=1; }
    msgfmt --check -o /dev/null "$po/$language.po" || status=1
    stray=$(msgattrib --only-obsolete "$po/$language.po" | grep -c '^#~ msgid' || true)
    [ "$stray" -eq 0 ] || { echo "$language: $stray obsolete entries"; status=1; }
done
[ "$status" -eq 0 ] && echo "every catalog covers the layout's $(grep -c '^msgid "[^"]' "$work/layout.pot") labels"
exit "$status"
