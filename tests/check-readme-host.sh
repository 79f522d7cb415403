#!/bin/sh
# check-readme-host.sh README BITS WORK LIBRARY [cmake PREFIX]: the README's
# host example, built and run exactly as the README prints it, for a 32- or
# 64-bit host (BITS), in the directory WORK:
#   by default, the README's pkg-config lines for that word size (and their
#   `./host`), with whatever PKG_CONFIG_* the caller has set;
#   with "cmake PREFIX", the README's CMake lines in a project of that word
#   size that finds the package under PREFIX.
# The host runs in the X server of $DISPLAY with no LD_LIBRARY_PATH; it must
# load LIBRARY and no other copy, and after OK print the settings it got.
set -eu
readme=$1 bits=$2 work=$3 library=$4 mode=${5:-pkg-config} prefix=${6:-}
rm -rf "$work"
mkdir -p "$work"
unset LD_LIBRARY_PATH

Fail() {
    echo "FAILED: $*"
    exit 1
}

# The README's fenced blocks of one language, each followed by a line "--".
Blocks() {
    awk -v language="$1" '
        !inside && $0 == "```" language { inside = 1; next }
        inside && /^```$/ { inside = 0; print "--"; next }
        inside { print }' "$readme"
}

# The block of `language` whose first line begins with `start`.
Block() {
    Blocks "$1" | awk -v start="$2" '
        BEGIN { first = 1 }
        /^--$/ { if (found) exit; first = 1; next }
        first && index($0, start) == 1 { found = 1 }
        { first = 0 }
        found { print }'
}

# The host: the C++ block that opens the library.
Blocks cpp | awk '/^--$/ { if (found) exit; text = ""; next }
                 { text = text $0 "\n" } /dlopen\(/ { found = 1 }
                 END { if (found) printf "%s", text }' >"$work/host.cpp"
[ -s "$work/host.cpp" ] || Fail "no C++ host example in $readme"

if [ "$bits" = 32 ]; then m32=-m32 pc=i686-linux-gnu-pkg-config; else m32="" pc=pkg-config; fi

# Runs `command` (sh text) in WORK, which ends in the host; presses OK in
# its dialog and checks what the host loaded and printed.
RunToOk() {
    (cd "$work" && exec sh -ec "$1") >"$work/host.out" 2>"$work/host.err" &
    shell=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^My Game$' | head -n 1)
    [ -n "$window" ] ||
        { kill "$shell" 2>/dev/null; Fail "no window \"My Game\" came up:
$(cat "$work/host.out" "$work/host.err")"; }
    host=$(xdotool getwindowpid "$window")
    loaded=$(grep -o '/.*libScreenSelector\.so$' "/proc/$host/maps" | sort -u)
    [ "$loaded" = "$(readlink -f "$library")" ] ||
        { kill "$host"; Fail "the host loaded ${loaded:-no libScreenSelector.so}, not $library"; }
    # OK is the button at the bottom right of the dialog.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + WIDTH - 60)) $((Y + HEIGHT - 23)) click 1
    tries=0
    while kill -0 "$shell" 2>/dev/null && [ "$tries" -lt 200 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    kill -0 "$shell" 2>/dev/null && { kill "$host"; Fail "the dialog was still open 20 s after OK"; }
    status=0
    wait "$shell" || status=$?
    [ "$status" -eq 0 ] || Fail "the host ended with status $status: $(cat "$work/host.err")"
    grep -qx "1280 x 720, quality 1" "$work/host.out" ||
        Fail "the host printed no settings after OK: $(cat "$work/host.out")"
}

case "$mode" in
pkg-config)
    # The example itself is clean under strict warnings.
    # shellcheck disable=SC2046,SC2086  # the flags are words
    c++ $m32 -std=c++11 -Wall -Wextra -Werror -fsyntax-only $($pc --cflags screen-selector) \
        -DSCREEN_SELECTOR_LIBRARY='"x"' "$work/host.cpp" 2>"$work/strict.log" ||
        Fail "the README's host has warnings: $(cat "$work/strict.log")"
    if [ "$bits" = 32 ]; then start="c++ -m32 host.cpp"; else start="c++ host.cpp"; fi
    lines=$(Block sh "$start")
    [ -n "$lines" ] || Fail "no block in $readme that starts with \"$start\""
    echo "$lines" | grep -qx '\./host' || Fail "the README's lines do not run ./host:
$lines"
    RunToOk "$lines"
    echo "The README's $bits-bit lines built the host with $pc and it ran $library to OK"
    ;;
cmake)
    {
        echo 'cmake_minimum_required(VERSION 3.18)'
        echo 'project(ReadmeHost CXX)'
        echo 'add_executable(host host.cpp)'
        Block cmake "find_package(ScreenSelector"
    } >"$work/CMakeLists.txt"
    grep -q find_package "$work/CMakeLists.txt" || Fail "no CMake lines in $readme"
    # shellcheck disable=SC2086  # no flags is no word
    cmake -S "$work" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" ${m32:+-DCMAKE_CXX_FLAGS=$m32} \
        >"$work/cmake.log" 2>&1 && cmake --build "$work/build" >>"$work/cmake.log" 2>&1 ||
        Fail "the README's CMake lines: $(cat "$work/cmake.log")"
    RunToOk "build/host"
    echo "The README's CMake lines built the $bits-bit host from $prefix and it ran $library to OK"
    ;;
*) Fail "unknown mode $mode" ;;
esac
