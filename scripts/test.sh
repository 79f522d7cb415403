#!/bin/sh
# The whole test suite: installs what is missing, builds every flavour, and
# runs each flavour's tests in a private X server.  Fails when any test fails.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
status=0
for flavour in ${SELECTOR_FLAVOURS:-i386 x86_64 i386-asan}; do
    echo "== $flavour"
    scripts/build.sh "$flavour"
    (cd "build/$flavour" &&
        xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error) || status=1
done
[ "$status" -eq 0 ] && echo "All test suites passed." || echo "Some tests FAILED."
exit "$status"
