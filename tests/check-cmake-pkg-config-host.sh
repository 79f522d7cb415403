#!/bin/sh
# check-cmake-pkg-config-host.sh BUILD_DIR INSTALLING README: a 32-bit
# CMake C++ host that links GTK+ 2 through pkg_check_modules beside the
# README's CMake lines, configured by each route that the installing guide
# (INSTALLING) gives for it, as printed, with its toolchain file as
# printed, against an install of the i386 build BUILD_DIR.  Each route
# must build a 32-bit host that links 32-bit libraries only and runs; the
# route that the guide says cannot (-m32 in the flags alone) must fail to
# link.
set -eu
build=$(cd "$1" && pwd) installing=$2 readme=$3
work=$build/cmake-pkg-config-host
rm -rf "$work"
mkdir -p "$work"
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR PKG_CONFIG LD_LIBRARY_PATH

Fail() {
    echo "FAILED: $*"
    exit 1
}

# Blocks and Block: the fenced blocks of a document.
. "$(dirname "$0")/../support/doc-blocks.sh"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    Fail "cmake --install: $(cat "$work/install.log")"
library=$prefix/lib/i386-linux-gnu/screen-selector/libScreenSelector.so
[ -f "$library" ] || Fail "no i386 library in $prefix: this is the i386 build's test"

toolchain=$(Block "$installing" cmake "# i386-linux-gnu.cmake")
[ -n "$toolchain" ] || Fail "no toolchain file i386-linux-gnu.cmake in $installing"
routes=$(Block "$installing" sh "cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=i386-linux-gnu.cmake")
[ -n "$routes" ] || Fail "no block of routes for a host that uses pkg-config in $installing"
flags_only=$(Block "$installing" sh "cmake -S . -B build -DCMAKE_C_FLAGS=-m32" |
    grep -- '-DCMAKE_CXX_FLAGS=-m32 *# in C++$' | sed 's/ *#.*//')
[ -n "$flags_only" ] || Fail "no -DCMAKE_CXX_FLAGS=-m32 line for a C++ host in $installing"
readme_lines=$(Block "$readme" cmake "find_package(ScreenSelector")
[ -n "$readme_lines" ] || Fail "no CMake lines in $readme"

# A C++ host with the README's lines that also links GTK+ 2, and writes
# down the libraries that pkg-config gave it.
Project() {
    mkdir -p "$1"
    {
        echo 'cmake_minimum_required(VERSION 3.18)'
        echo 'project(GtkHost CXX)'
        echo 'find_package(PkgConfig REQUIRED)'
        echo 'pkg_check_modules(GTK2 REQUIRED IMPORTED_TARGET gtk+-2.0)'
        echo 'add_executable(host host.cpp)'
        echo "$readme_lines"
        echo 'target_link_libraries(host PRIVATE PkgConfig::GTK2)'
        # shellcheck disable=SC2016  # CMake's variables, for CMake
        echo 'file(WRITE ${CMAKE_BINARY_DIR}/linked.txt "${GTK2_LINK_LIBRARIES}")'
    } >"$1/CMakeLists.txt"
    cat >"$1/host.cpp" <<'EOF'
#include "ScreenSelector.h"
#include <gtk/gtk.h>
#include <stdio.h>

int main()
{
    puts(SCREEN_SELECTOR_LIBRARY);
    return gtk_check_version(2, 12, 0) != NULL;
}
EOF
    printf '%s\n' "$toolchain" >"$1/i386-linux-gnu.cmake"
}

# "ELF32" or "ELF64", the class of an ELF file.
Class() { readelf -h "$1" 2>/dev/null | awk '$1 == "Class:" { print $2 }'; }

# Configures the project in `dir` with `line` as printed (and where to find
# the package), then builds it; the log is dir/build.log.
Configure() {
    (cd "$1" && sh -ec "$2 -DCMAKE_PREFIX_PATH='$prefix'") >"$1/build.log" 2>&1
}

n=0
while IFS= read -r line; do
    n=$((n + 1))
    dir=$work/route-$n
    Project "$dir"
    if ! Configure "$dir" "$line" || ! cmake --build "$dir/build" >>"$dir/build.log" 2>&1; then
        Fail "\"$line\" did not build the host: $(cat "$dir/build.log")"
    fi
    [ "$(Class "$dir/build/host")" = ELF32 ] ||
        Fail "\"$line\" built a $(Class "$dir/build/host") host"
    for linked in $(tr ';' ' ' <"$dir/build/linked.txt"); do
        [ "$(Class "$linked")" = ELF32 ] || Fail "\"$line\" linked $linked, $(Class "$linked")"
    done
    grep -q libgtk-x11-2.0 "$dir/build/linked.txt" ||
        Fail "\"$line\" linked no GTK+ 2: $(cat "$dir/build/linked.txt")"
    printed=$("$dir/build/host") || Fail "the host of \"$line\" ended with status $?"
    [ "$printed" = "$library" ] || Fail "the host of \"$line\" names $printed, not $library"
    echo "\"$line\" built a 32-bit host that links the i386 GTK+ 2 and runs"
done <<EOF
$routes
EOF

# The route that cannot: configured, it finds the i386 package but the
# amd64 GTK+ 2, and the link fails.
dir=$work/flags-only
Project "$dir"
Configure "$dir" "$flags_only" || Fail "\"$flags_only\" did not configure: $(cat "$dir/build.log")"
if cmake --build "$dir/build" >>"$dir/build.log" 2>&1; then
    Fail "\"$flags_only\" built a host that links GTK+ 2, which the guide says it cannot"
fi
grep -q "file in wrong format" "$dir/build.log" ||
    Fail "\"$flags_only\" failed otherwise than the guide says: $(cat "$dir/build.log")"
echo "\"$flags_only\" cannot link a host that uses pkg-config, as the guide says"
