#!/bin/sh
# The benchmarks: builds the 32-bit library and the benchmark programs, then
# opens the dialog and its baselines many times in private X servers and
# prints Markdown tables of medians and ratios.  Not part of the test suite.
#   scripts/bench.sh [--runs N] [--no-callgrind] [--jobs N] [--against REVISION [--pairs N]]
# --against compares the library with its build at REVISION too (the
# previous release), which is built from that commit's files in
# build/previous-<commit>.  --jobs: callgrind runs at once (all cores).
set -eu
cd "$(dirname "$0")/.."
command="scripts/bench.sh $*"
against=""
for arg; do
    shift
    if [ "$against" = "-" ]; then
        against=$arg
    elif [ "$arg" = "--against" ]; then
        against="-"
    else
        set -- "$@" "$arg"
    fi
done
scripts/install-deps.sh >&2
scripts/build.sh i386 >&2
if [ -n "$against" ]; then
    commit=$(git rev-parse --short "$against^{commit}")
    previous=build/previous-$commit
    if [ ! -f "$previous/.built" ]; then
        rm -rf "$previous"
        mkdir -p "$previous"
        git archive "$commit" | tar -x -C "$previous"
        (cd "$previous" && scripts/build.sh i386 ScreenSelector) >&2
        touch "$previous/.built"
    fi
    library=$(find "$previous/build/i386" -name libScreenSelector.so -type f | head -n 1)
    set -- "$@" --previous "$PWD/$library" "$commit"
fi

# Two X servers.  The figures come from one that does not reset when its
# last client leaves (-noreset), as a desktop's does not; the typical host
# and the pairs are timed again on one that resets, as a server whose one
# client is the player does: there the next client's connection waits for
# the reset, some 20 ms.
state=$(mktemp -d "${TMPDIR:-/tmp}/selector-bench-x.XXXXXX")
trap 'kill $(cat "$state"/*.pid) 2>/dev/null; rm -rf "$state"' EXIT
StartServer() {
    name=$1
    shift
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" \
        3>"$state/$name" </dev/null >"$state/$name.log" 2>&1 &
    echo $! >"$state/$name.pid"
    tries=0
    while [ ! -s "$state/$name" ]; do
        if ! kill -0 "$(cat "$state/$name.pid")" 2>/dev/null || [ "$tries" -ge 200 ]; then
            echo "Cannot start an X server; Xvfb said:" >&2
            cat "$state/$name.log" >&2
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.02
    done
    echo ":$(cat "$state/$name")"
}
steady=$(StartServer steady -noreset)
resetting=$(StartServer resetting)
echo "Command: $command  "
DISPLAY=$steady build/i386/bench/selector-bench --resetting-display "$resetting" "$@"
