#!/bin/sh
# Writes the template po/screen-selector.pot afresh from the layout's
# translatable labels, after a label of the layout changed, under the
# template's own header below (xgettext alone would write a generic one).
# The test `catalogs` checks that the template is what this writes.
#   po/update-template.sh [OUTPUT]       default: po/screen-selector.pot
set -eu
po=$(cd "$(dirname "$0")" && pwd)
output=${1:-$po/screen-selector.pot}
new=$(mktemp)
trap 'rm -f "$new"' EXIT
{
    cat <<'HEADER'
# Labels of the screen selector dialog (PlatformDependent/LinuxStandalone/ScreenSelector.ui).
#
#, fuzzy
msgid ""
msgstr ""
"Project-Id-Version: screen-selector\n"
"Report-Msgid-Bugs-To: \n"
"POT-Creation-Date: 2026-12-22 21:33+0000\n"
"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
"Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
"Language-Team: LANGUAGE <LL@li.org>\n"
"Language: \n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=CHARSET\n"
"Content-Transfer-Encoding: 8bit\n"

HEADER
    # Locations relative to the top folder, as the catalogs have them.
    (cd "$po/.." && xgettext --no-wrap --add-location=file --omit-header -o - \
        PlatformDependent/LinuxStandalone/ScreenSelector.ui 2>/dev/null)
} >"$new"
cp "$new" "$output"
