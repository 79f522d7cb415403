#!/bin/sh
# Writes the template po/screen-selector.pot afresh from the dialog's
# texts, the layout's translatable labels and the code's texts marked N_(),
# after one of them changed, under the template's own header below (xgettext
# alone would write a generic one, with a creation date that msgmerge then
# copies into every catalog).
# The test `catalogs` checks that the template is what this writes.
#   po/update-template.sh [OUTPUT]       default: po/screen-selector.pot
set -eu
po=$(cd "$(dirname "$0")" && pwd)
output=${1:-$po/screen-selector.pot}
new=$(mktemp)
trap 'rm -f "$new"' EXIT
{
    cat <<'HEADER'
# Texts of the screen selector dialog: the labels of PlatformDependent/LinuxStandalone/ScreenSelector.ui
# and the texts of the code beside it.
#
#, fuzzy
msgid ""
msgstr ""
"Project-Id-Version: screen-selector\n"
"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
"Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
"Language-Team: LANGUAGE <LL@li.org>\n"
"Language: \n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=CHARSET\n"
"Content-Transfer-Encoding: 8bit\n"

HEADER
    # Locations relative to the top folder, as the catalogs have them; in
    # the code, N_() alone marks a text.
    (cd "$po/.." && xgettext --no-wrap --add-location=file --omit-header --keyword= \
        --keyword=N_ --add-comments=Translators: -o - \
        PlatformDependent/LinuxStandalone/ScreenSelector.ui \
        PlatformDependent/LinuxStandalone/*.cpp 2>/dev/null)
} >"$new"
cp "$new" "$output"
