#!/bin/sh
# Installs what is missing, builds the 32-bit flavour, and opens the dialog
# through the sample player on the current display.  Arguments go to the
# player, for example: scripts/demo.sh --settings my-game.ini
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh i386
if [ -z "${DISPLAY:-}" ]; then
    echo "There is no display here (DISPLAY is not set), so the dialog cannot open." >&2
    echo "scripts/screenshot.sh shows it in a private X server and saves a picture of it." >&2
    exit 1
fi
exec build/i386/demo/sample-player "$@"
