#!/bin/sh
# Configures and builds one flavour of the project into build/<flavour>:
#   i386        the 32-bit library that the player loads (the primary build)
#   x86_64      the same sources as a native 64-bit library
#   i386-asan   32-bit, with AddressSanitizer and UndefinedBehaviorSanitizer
set -eu
cd "$(dirname "$0")/.."
flavour=${1:-i386}
case "$flavour" in
    i386) options="-DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake" ;;
    x86_64) options="" ;;
    i386-asan) options="-DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake -DSELECTOR_SANITIZE=ON" ;;
    *) echo "unknown build flavour: $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSELECTOR_TESTS=ON $options >/dev/null
cmake --build "build/$flavour" -j "$(nproc)"
