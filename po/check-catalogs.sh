#!/bin/sh
# Every catalog translates every text of the dialog, the labels that the
# layout marks translatable and the texts that the code beside it marks
# N_(), with nothing fuzzy, and the template lists exactly those texts, as
# po/update-template.sh writes it (its own header kept).
#   check-catalogs.sh LAYOUT.ui PO_DIR
set -eu
layout=$1
po=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xgettext --no-wrap --keyword= --keyword=N_ -o "$work/texts.pot" \
    "$layout" "$(dirname "$layout")"/*.cpp 2>/dev/null
status=0
msgcmp "$po/screen-selector.pot" "$work/texts.pot" --use-untranslated || status=1
msgcmp "$work/texts.pot" "$po/screen-selector.pot" --use-untranslated || status=1
"$po/update-template.sh" "$work/template.pot"
cmp -s "$work/template.pot" "$po/screen-selector.pot" ||
    { echo "screen-selector.pot is not what update-template.sh writes:";
      diff "$po/screen-selector.pot" "$work/template.pot"; status=1; }
for language in $(grep -v '^#' "$po/LINGUAS"); do
    # msgcmp counts a fuzzy or untranslated entry as missing.
    msgcmp "$po/$language.po" "$work/texts.pot" || { echo "$language: texts missing"; status=1; }
    msgfmt --check -o /dev/null "$po/$language.po" || status=1
    # The catalog is as msgmerge leaves it, so that merging a changed
    # template changes only what changed.
    cp "$po/$language.po" "$work/merged.po"
    msgmerge --quiet --update --backup=none --no-wrap "$work/merged.po" "$po/screen-selector.pot"
    cmp -s "$work/merged.po" "$po/$language.po" ||
        { echo "$language: msgmerge changes it:"; diff "$po/$language.po" "$work/merged.po"; status=1; }
    stray=$(msgattrib --only-obsolete "$po/$language.po" | grep -c '^#~ msgid' || true)
    [ "$stray" -eq 0 ] || { echo "$language: $stray obsolete entries"; status=1; }
done
[ "$status" -eq 0 ] && echo "every catalog covers the dialog's $(grep -c '^msgid "[^"]' "$work/texts.pot") texts"
exit "$status"
