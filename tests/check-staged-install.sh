#!/bin/sh
# check-staged-install.sh BUILD_DIR README CXX CXXFLAGS: installs the build
# into a staging directory (DESTDIR), builds the README's host example
# against the installed header through pkg-config alone, runs it against the
# installed library in the X server of $DISPLAY, presses OK, and checks that
# the host got the dialog's answer.  Then the README's CMake lines build the
# same host with find_package(ScreenSelector) from the staging directory.
set -eu
build=$(cd "$1" && pwd) readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
cxx=$3 cxxflags=$4
work=$build/staged-install
stage=$work/root
rm -rf "$work"
mkdir -p "$work"

Fail() {
    echo "FAILED: $*"
    exit 1
}

# The install, as a packager does it.
DESTDIR=$stage cmake --install "$build" >"$work/install.log" ||
    Fail "cmake --install: $(cat "$work/install.log")"
pc=$(find "$stage" -name screen-selector.pc)
[ -n "$pc" ] || Fail "no screen-selector.pc installed"

# pkg-config sees only the staged files; its sysroot puts the staging
# directory before every path.
PKG_CONFIG_LIBDIR=$(dirname "$pc")
PKG_CONFIG_SYSROOT_DIR=$stage
export PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
unset PKG_CONFIG_PATH
cflags=$(pkg-config --cflags screen-selector)
plugindir=$(pkg-config --variable=plugindir screen-selector)
version=$(pkg-config --modversion screen-selector)
[ -f "$plugindir/libScreenSelector.so" ] ||
    Fail "plugindir $plugindir holds no libScreenSelector.so"
header_version=$(printf '#include "ScreenSelector.h"\nSCREEN_SELECTOR_VERSION\n' |
    $cxx $cflags -E -P -x c++ - | tail -n 1)
[ "$header_version" = "\"$version\"" ] ||
    Fail "the header says version $header_version, screen-selector.pc $version"

# The host of the README, word for word: its first C++ block after
# "## Using it from a host".
awk '/^## Using it from a host/ { part = 1 }
     part == 1 && /^```cpp$/ { part = 2; next }
     part == 2 && /^```$/ { exit }
     part == 2 { print }' "$readme" >"$work/host.cpp"
[ -s "$work/host.cpp" ] || Fail "no C++ host example in $readme"
# shellcheck disable=SC2086  # the flags are words
$cxx $cxxflags -std=c++11 -Wall -Wextra -Werror $cflags -o "$work/host" \
    "$work/host.cpp" -ldl 2>"$work/compile.log" ||
    Fail "the README's host does not build against the installed header:
$(cat "$work/compile.log")"

# Its run: the library by name from the installed directory, no other.
cd "$work"
LD_LIBRARY_PATH=$plugindir ./host >"$work/host.out" 2>"$work/host.err" &
host=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^My Game$' | head -n 1)
[ -n "$window" ] ||
    { kill "$host"; Fail "no window \"My Game\" came up: $(cat "$work/host.err")"; }
grep -q "$plugindir/libScreenSelector.so" "/proc/$host/maps" ||
    { kill "$host"; Fail "the host did not load the installed library"; }
# OK is the button at the bottom right of the dialog.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH - 60)) $((Y + HEIGHT - 23)) click 1
tries=0
while kill -0 "$host" 2>/dev/null && [ "$tries" -lt 200 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
kill -0 "$host" 2>/dev/null && { kill "$host"; Fail "the dialog was still open 20 s after OK"; }
status=0
wait "$host" || status=$?
[ "$status" -eq 0 ] || Fail "the host ended with status $status: $(cat "$work/host.err")"
grep -qx "1280 x 720, quality 1" "$work/host.out" ||
    Fail "the host printed no settings after OK: $(cat "$work/host.out")"
echo "The README's host, built through pkg-config $version, ran the installed" \
     "library to OK and printed: $(tail -n 1 "$work/host.out")"

# The README's CMake lines, in a project of the same word size (the package
# turns down the other), build the same host with find_package alone.
prefix=$(pkg-config --variable=prefix screen-selector)
mkdir -p "$work/find"
cp "$work/host.cpp" "$work/find/"
{
    echo 'cmake_minimum_required(VERSION 3.18)'
    echo 'project(StagedHost CXX)'
    echo 'add_executable(host host.cpp)'
    awk '/^```cmake$/ { part = 1; next } part && /^```$/ { exit } part { print }' "$readme"
    echo 'message(STATUS "ScreenSelector ${ScreenSelector_VERSION}: ${ScreenSelector_LIBRARY}")'
} >"$work/find/CMakeLists.txt"
grep -q find_package "$work/find/CMakeLists.txt" || Fail "no CMake example in $readme"
cmake -S "$work/find" -B "$work/find/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" \
    >"$work/find.log" 2>&1 && cmake --build "$work/find/build" >>"$work/find.log" 2>&1 ||
    Fail "the README's CMake lines: $(cat "$work/find.log")"
grep -F "ScreenSelector $version: $plugindir/libScreenSelector.so" "$work/find.log" ||
    Fail "find_package(ScreenSelector) gave: $(cat "$work/find.log")"
