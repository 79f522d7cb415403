#!/bin/sh
# Opens the dialog through the sample player on the current display, after
# installing what the player needs (only that) and building it in the
# 32-bit flavour.  Arguments go to the player, for example:
#   scripts/demo.sh --settings my-game.ini
set -eu
here=$(dirname "$0")

# The display first: without one, nothing is worth installing or building.
display=${DISPLAY:-}
needs_display=yes
previous=""
for arg in "$@"; do
    case "$previous" in --display) display=$arg ;; esac
    case "$arg" in
        --display=*) display=${arg#--display=} ;;
        -h|--help|--help-*|--version) needs_display=no ;;
    esac
    previous=$arg
done
problem=""
if [ -z "$display" ]; then
    problem="There is no display here (DISPLAY is not set)"
else
    # A local display (":1", ":1.0") is a socket of the X server.
    case "$display" in
        :*) number=${display#:}; number=${number%%.*}
            [ -S "/tmp/.X11-unix/X$number" ] ||
                problem="No X server answers on display $display" ;;
    esac
fi
if [ -n "$problem" ] && [ "$needs_display" = yes ]; then
    echo "$problem, so the dialog cannot open." >&2
    echo "$here/screenshot.sh shows it in a private X server and saves a picture of it." >&2
    exit 1
fi

"$here/install-deps.sh" demo
# Paths among the arguments stay relative to where the command was given.
root=$(cd "$here/.." && pwd)
"$here/build.sh" i386 sample-player
exec "$root/build/i386/demo/sample-player" "$@"
