#!/bin/sh
# A private X server for one test program, so that the dialog tests need no
# display of their own, never open windows on someone's desktop, and never
# share a server (its pointer, its keyboard focus, its root window) with a
# test that runs beside them.
#   x-server.sh run CMD...   starts Xvfb (one 1280 x 1024 screen) on a free
#                            display and runs CMD on it; the server ends
#                            when CMD does, however CMD ends
# Listing a GoogleTest program's cases (--gtest_list_tests) needs no server:
# CMD then runs as it is.
set -eu
if [ "${1:-}" != run ] || [ $# -lt 2 ]; then
    echo "usage: $0 run CMD..." >&2
    exit 2
fi
shift
for arg in "$@"; do
    case "$arg" in --gtest_list_tests) exec "$@" ;; esac
done
if ! command -v Xvfb >/dev/null; then
    echo "Cannot start the tests' X server: Xvfb is not installed" \
         "(scripts/install-deps.sh installs it)."
    exit 1
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/selector-x.XXXXXX")
# -displayfd: Xvfb takes a free display and writes its number once it
# accepts clients.  -noreset: a server that resets when its last client
# leaves drops a client that connects meanwhile, and the cases' children
# come and go one after the other.  --pdeathsig: the server is told to end
# when its parent ends, and its parent is this shell, which becomes CMD
# below; so a CMD that a time-out kills takes its server with it.
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$state/display" </dev/null >"$state/log" 2>&1 &
pid=$!
tries=0
while [ ! -s "$state/display" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
        echo "Cannot start the tests' X server; Xvfb said:"
        cat "$state/log"
        kill "$pid" 2>/dev/null || true
        rm -rf "$state"
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.02
done
DISPLAY=:$(cat "$state/display")
export DISPLAY
rm -rf "$state"
exec "$@"
