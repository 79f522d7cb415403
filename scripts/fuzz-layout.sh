#!/bin/sh
# A long run of the layout fuzz test, outside CI: seeded mutations of the
# built-in layout, each run as a dialog in a child process.
#   scripts/fuzz-layout.sh [FLAVOUR [FIRST [COUNT]]]    (i386-asan 1 10000)
# Replay one seed (prints its text and the child's standard error):
#   SELECTOR_FUZZ_SEED=<seed> support/x-server.sh run build/<flavour>/tests/test_layout_fuzz
set -eu
cd "$(dirname "$0")/.."
flavour=${1:-i386-asan}
first=${2:-1}
count=${3:-10000}
scripts/build.sh "$flavour" >&2
start=$(date +%s)
status=0
# The tests' own X server: one that does not reset when its last client
# leaves, since the children come and go one after the other.
SELECTOR_FUZZ_SEEDS="$first:$count" support/x-server.sh run \
    "build/$flavour/tests/test_layout_fuzz" || status=$?
echo "$count seeds from $first in $(( $(date +%s) - start )) s"
exit "$status"
