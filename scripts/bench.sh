#!/bin/sh
# The benchmarks: builds the 32-bit library and the benchmark programs, then
# opens the dialog and its baselines many times in a private X server and
# prints a Markdown table of medians and ratios.  Not part of the test suite.
#   scripts/bench.sh [--runs N] [--no-callgrind]
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
scripts/build.sh i386 >&2
echo "Command: scripts/bench.sh $*  "
exec xvfb-run -a -s "-screen 0 1280x1024x24" build/i386/bench/selector-bench "$@"
