#!/bin/sh
# The README's picture: runs the sample player in a private X server
# (Xvfb), saves a PNG of the dialog as it opens, then presses OK.  Installs
# and builds only what that needs: the player's packages and the X server,
# and the player with its library.
#   scripts/screenshot.sh [FILE.png]     default: docs/dialog.png
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$root/docs/dialog.png}
case "$output" in /*) ;; *) output="$PWD/$output" ;; esac
cd "$root"
scripts/install-deps.sh screenshot
scripts/build.sh i386 sample-player >/dev/null
mkdir -p "$(dirname "$output")"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/i386/demo/sample-player --screenshot "$output" >/dev/null
echo "Saved a picture of the dialog to $output"
