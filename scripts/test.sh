#!/bin/sh
# The whole test suite: installs what is missing, builds every flavour, and
# runs each flavour's tests, as many at once as there are processors (each
# dialog test in a private X server of its own, which it starts itself).
# Fails when any test fails.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
status=0
for flavour in ${SELECTOR_FLAVOURS:-i386 x86_64 i386-asan}; do
    echo "== $flavour"
    scripts/build.sh "$flavour"
    ctest --test-dir "build/$flavour" --output-on-failure --no-tests=error -j "$jobs" ||
        status=1
done
[ "$status" -eq 0 ] && echo "All test suites passed." || echo "Some tests FAILED."
exit "$status"
