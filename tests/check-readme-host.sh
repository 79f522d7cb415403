#!/bin/sh
# check-readme-host.sh README BITS WORK LIBRARY [cmake PREFIX]: the README's
# host example, built as C and as C++ and run exactly as the README prints
# it, for a 32- or 64-bit host (BITS), in the directory WORK:
#   by default, the README's pkg-config lines for that word size (and their
#   `./host`), with whatever PKG_CONFIG_* the caller has set, and the same
#   lines with the README's C++ compiler in place of its C one;
#   with "cmake PREFIX", the README's CMake lines in a C project and in a
#   C++ project of that word size, configured as the installing guide says,
#   that find the package under PREFIX;
#   with "meson GUIDE", the installing guide's meson.build and lines of that
#   word size (with its cross file in 32 bits), with whatever PKG_CONFIG_*
#   the caller has set.
# Each host runs in the X server of $DISPLAY with no LD_LIBRARY_PATH; it
# must load LIBRARY and no other copy, and after OK print the settings it got.
set -eu
readme=$1 bits=$2 work=$3 library=$4 mode=${5:-pkg-config} prefix=${6:-}
guide=${6:-}
rm -rf "$work"
mkdir -p "$work"
unset LD_LIBRARY_PATH

Fail() {
    echo "FAILED: $*"
    exit 1
}

# Blocks and Block: the fenced blocks of a document.
. "$(dirname "$0")/../support/doc-blocks.sh"

# The host: the C block that opens the library.
Blocks "$readme" c | awk '/^--$/ { if (found) exit; text = ""; next }
               { text = text $0 "\n" } /dlopen\(/ { found = 1 }
               END { if (found) printf "%s", text }' >"$work/host.c"
[ -s "$work/host.c" ] || Fail "no C host example in $readme"

# The README's compile lines are C's; it names the C++ compiler that
# builds the same file instead.
c_compiler="cc -std=c99" cxx_compiler="c++ -x c++"
for compiler in "$c_compiler" "$cxx_compiler"; do
    grep -qF "\`$compiler\`" "$readme" || Fail "$readme does not name \`$compiler\`"
done

if [ "$bits" = 32 ]; then m32=-m32 pc=i686-linux-gnu-pkg-config; else m32="" pc=pkg-config; fi

# Runs `command` (sh text) in the directory `dir`, which ends in the host;
# presses OK in its dialog and checks what the host loaded and printed.
RunToOk() {
    dir=$1
    (cd "$dir" && exec sh -ec "$2") >"$dir/host.out" 2>"$dir/host.err" &
    shell=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^My Game$' | head -n 1)
    [ -n "$window" ] ||
        { kill "$shell" 2>/dev/null; Fail "no window \"My Game\" came up:
$(cat "$dir/host.out" "$dir/host.err")"; }
    host=$(xdotool getwindowpid "$window")
    loaded=$(grep -o '/.*libScreenSelector\.so$' "/proc/$host/maps" | sort -u)
    [ "$loaded" = "$(readlink -f "$library")" ] ||
        { kill "$host"; Fail "the host loaded ${loaded:-no libScreenSelector.so}, not $library"; }
    # OK is the button at the bottom right of the dialog.  No --sync: it
    # waits for a motion, which never comes when the pointer is there already.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT - 23)) click 1
    tries=0
    while kill -0 "$shell" 2>/dev/null && [ "$tries" -lt 200 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    kill -0 "$shell" 2>/dev/null && { kill "$host"; Fail "the dialog was still open 20 s after OK"; }
    status=0
    wait "$shell" || status=$?
    [ "$status" -eq 0 ] || Fail "the host ended with status $status: $(cat "$dir/host.err")"
    grep -qx "1280 x 720, quality 1" "$dir/host.out" ||
        Fail "the host printed no settings after OK: $(cat "$dir/host.out")"
}

case "$mode" in
pkg-config)
    if [ "$bits" = 32 ]; then start="$c_compiler -m32 host.c"; else start="$c_compiler host.c"; fi
    lines=$(Block "$readme" sh "$start")
    [ -n "$lines" ] || Fail "no block in $readme that starts with \"$start\""
    echo "$lines" | grep -qx '\./host' || Fail "the README's lines do not run ./host:
$lines"
    for compiler in "$c_compiler" "$cxx_compiler"; do
        dir=$work/${compiler%% *}
        mkdir -p "$dir"
        cp "$work/host.c" "$dir/host.c"
        # The example itself is clean under strict warnings.
        # shellcheck disable=SC2046,SC2086  # the flags are words
        $compiler $m32 -Wall -Wextra -Werror -fsyntax-only $($pc --cflags screen-selector) \
            -DSCREEN_SELECTOR_LIBRARY='"x"' "$dir/host.c" 2>"$dir/strict.log" ||
            Fail "the README's host has warnings as $compiler: $(cat "$dir/strict.log")"
        RunToOk "$dir" "$compiler${lines#"$c_compiler"}"
        echo "The README's $bits-bit lines built the host with $compiler and $pc, and it ran $library to OK"
    done
    ;;
cmake)
    # As the installing guide configures a 32-bit host: -m32 in the flags
    # of the project's language.
    for language in C CXX; do
        dir=$work/cmake-$language
        mkdir -p "$dir"
        if [ "$language" = C ]; then source=host.c; else source=host.cpp; fi
        cp "$work/host.c" "$dir/$source"
        {
            echo 'cmake_minimum_required(VERSION 3.18)'
            echo "project(ReadmeHost $language)"
            echo "add_executable(host $source)"
            Block "$readme" cmake "find_package(ScreenSelector"
        } >"$dir/CMakeLists.txt"
        grep -q find_package "$dir/CMakeLists.txt" || Fail "no CMake lines in $readme"
        # shellcheck disable=SC2086  # no flags is no word
        cmake -S "$dir" -B "$dir/build" -DCMAKE_PREFIX_PATH="$prefix" \
            ${m32:+-DCMAKE_${language}_FLAGS=$m32} >"$dir/cmake.log" 2>&1 &&
            cmake --build "$dir/build" >>"$dir/cmake.log" 2>&1 ||
            Fail "the README's CMake lines in a $language project: $(cat "$dir/cmake.log")"
        RunToOk "$dir" "build/host"
        echo "The README's CMake lines built the $bits-bit $language host from $prefix and it ran $library to OK"
    done
    ;;
meson)
    dir=$work/meson
    mkdir -p "$dir"
    cp "$work/host.c" "$dir/host.c"
    Block "$guide" meson "project(" >"$dir/meson.build"
    [ -s "$dir/meson.build" ] || Fail "no meson.build in $guide"
    if [ "$bits" = 32 ]; then
        start="meson setup --cross-file"
        Block "$guide" ini "[binaries]" >"$dir/cross.ini"
        [ -s "$dir/cross.ini" ] || Fail "no cross file in $guide"
    else
        start="meson setup build"
    fi
    lines=$(Block "$guide" sh "$start")
    [ -n "$lines" ] || Fail "no block in $guide that starts with \"$start\""
    # The cross file under the name that the lines give it.
    if [ "$bits" = 32 ]; then
        cross=$(echo "$lines" | sed -n 's/.*--cross-file \([^ ]*\).*/\1/p')
        mv "$dir/cross.ini" "$dir/$cross"
    fi
    RunToOk "$dir" "$lines"
    echo "The installing guide's Meson lines built the $bits-bit host and it ran $library to OK"
    ;;
*) Fail "unknown mode $mode" ;;
esac
