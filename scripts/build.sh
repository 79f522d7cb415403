#!/bin/sh
# Configures and builds one flavour of the project into build/<flavour>:
#   i386        the 32-bit library that the player loads (the primary build)
#   x86_64      the same sources as a native 64-bit library
#   i386-asan   32-bit, with AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/build.sh [FLAVOUR [TARGET]]
# With a TARGET, only that is built (scripts/demo.sh builds the sample
# player so), and a build tree made here has no tests: they would need the
# test tools installed.
set -eu
cd "$(dirname "$0")/.."
flavour=${1:-i386}
target=${2:-}
case "$flavour" in
    i386) toolchain=cmake/i386-linux-gnu.cmake options="" ;;
    x86_64) toolchain="" options="" ;;
    i386-asan) toolchain=cmake/i386-linux-gnu.cmake options="-DSELECTOR_SANITIZE=ON" ;;
    *) echo "unknown build flavour: $flavour" >&2; exit 2 ;;
esac
build=build/$flavour
# The tests come with every whole build; a build of one target keeps what
# the tree has, and a tree made for it has none (they would need the test
# tools installed).
if [ -z "$target" ]; then
    options="$options -DSELECTOR_TESTS=ON"
elif [ ! -f "$build/CMakeCache.txt" ]; then
    options="$options -DSELECTOR_TESTS=OFF"
fi
# A toolchain file counts only when the tree is made: named again, CMake
# warns that it went unused.
[ ! -f "$build/CMakeCache.txt" ] || toolchain=""
# shellcheck disable=SC2086  # the options are words
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE=$toolchain} $options >/dev/null
cmake --build "$build" -j "$(nproc)" ${target:+--target "$target"}
