#!/bin/sh
# The benchmarks: builds the 32-bit library and the benchmark programs, then
# opens the dialog and its baselines many times in a private X server and
# prints a Markdown table of medians and ratios.  Not part of the test suite.
#   scripts/bench.sh [--runs N] [--no-callgrind] [--against REVISION [--pairs N]]
# --against compares the library with its build at REVISION too (the
# previous release), which is built from that commit's files in
# build/previous-<commit>.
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
echo "Command: $command  "
exec xvfb-run -a -s "-screen 0 1280x1024x24" build/i386/bench/selector-bench "$@"
