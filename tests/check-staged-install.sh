#!/bin/sh
# check-staged-install.sh BUILD_DIR README LIBRARY MULTIARCH BITS: the
# README's host example, built and run to OK as the README prints it
# (check-readme-host.sh), against each place a host finds the library:
#   the build tree, through its screen-selector-uninstalled.pc;
#   a DESTDIR stage of `cmake --install`, through pkg-config with the stage
#   as its sysroot, and through the README's CMake lines;
#   the unpacked tarball, through the PKG_CONFIG_PATH that the installing
#   guide gives, with a plugindir that has no "/../".
# A CMake host of the other word size, in C or C++, is turned down with a
# message that names the architecture the stage has.
set -eu
build=$(cd "$1" && pwd) readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
library=$3 multiarch=$4 bits=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$build/staged-install
rm -rf "$work"
mkdir -p "$work"
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR

Fail() {
    echo "FAILED: $*"
    exit 1
}
Host() { "$here/check-readme-host.sh" "$readme" "$bits" "$@"; }
if [ "$bits" = 32 ]; then pc=i686-linux-gnu-pkg-config; else pc=pkg-config; fi

# The build tree, before any install.
PKG_CONFIG_PATH=$build Host "$work/build-tree" "$library"

# The install, as a packager does it.
stage=$work/root
DESTDIR=$stage cmake --install "$build" --prefix /usr/local >"$work/install.log" ||
    Fail "cmake --install: $(cat "$work/install.log")"
pcdir=$stage/usr/local/lib/$multiarch/pkgconfig
[ -f "$pcdir/screen-selector.pc" ] || Fail "no screen-selector.pc in $pcdir"
plugindir=$(PKG_CONFIG_LIBDIR=$pcdir $pc --variable=plugindir screen-selector)
[ "$plugindir" = "/usr/local/lib/$multiarch/screen-selector" ] ||
    Fail "screen-selector.pc gives plugindir $plugindir"
version=$(PKG_CONFIG_LIBDIR=$pcdir $pc --modversion screen-selector)
# shellcheck disable=SC2046  # the flags are words
header_version=$(printf '#include "ScreenSelector.h"\nSCREEN_SELECTOR_VERSION\n' |
    c++ $(PKG_CONFIG_LIBDIR=$pcdir PKG_CONFIG_SYSROOT_DIR=$stage $pc --cflags screen-selector) \
        -E -P -x c++ - | tail -n 1)
[ "$header_version" = "\"$version\"" ] ||
    Fail "the installed header says version $header_version, screen-selector.pc $version"

staged=$stage$plugindir/libScreenSelector.so
PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_LIBDIR=$pcdir Host "$work/stage" "$staged"
Host "$work/stage-cmake" "$staged" cmake "$stage/usr/local"

# A host of the other word size, in C or in C++, finds this package's files
# and is told why it cannot have them, and, in 64 bits, how the project
# builds a 32-bit host in its own language.
if [ "$bits" = 32 ]; then other=""; else other=-m32; fi
for language in C CXX; do
    dir=$work/other-$language
    mkdir -p "$dir"
    printf 'cmake_minimum_required(VERSION 3.18)\nproject(OtherHost %s)\nfind_package(ScreenSelector 1.0 REQUIRED)\n' \
        "$language" >"$dir/CMakeLists.txt"
    # shellcheck disable=SC2086  # no flags is no word
    if cmake -S "$dir" -B "$dir/build" -DCMAKE_PREFIX_PATH="$stage/usr/local" \
            ${other:+-DCMAKE_${language}_FLAGS=$other} >"$dir/cmake.log" 2>&1; then
        Fail "a $language host of the other word size found the $bits-bit package"
    fi
    # CMake wraps the message's lines.
    tr -s ' \n' '  ' <"$dir/cmake.log" >"$dir/message"
    grep -q "has the ScreenSelector library for $multiarch only" "$dir/message" ||
        Fail "a $language host of the other word size got: $(cat "$dir/cmake.log")"
    if [ "$bits" = 32 ]; then
        grep -q "configured with -DCMAKE_${language}_FLAGS=-m32 " "$dir/message" ||
            Fail "a 64-bit $language host was not told to use CMAKE_${language}_FLAGS: $(cat "$dir/cmake.log")"
    fi
    echo "A $language host of the other word size was told: the stage has the library for $multiarch only"
done

# A C host that puts -m32 in the C++ flags comes out 64-bit, and is told.
if [ "$bits" = 64 ]; then
    dir=$work/c-with-cxx-flags
    mkdir -p "$dir"
    printf 'cmake_minimum_required(VERSION 3.18)\nproject(CHost C)\nfind_package(ScreenSelector 1.0 REQUIRED)\n' \
        >"$dir/CMakeLists.txt"
    cmake -S "$dir" -B "$dir/build" -DCMAKE_PREFIX_PATH="$stage/usr/local" -DCMAKE_CXX_FLAGS=-m32 \
        >"$dir/cmake.log" 2>&1 || Fail "a C host with CMAKE_CXX_FLAGS=-m32: $(cat "$dir/cmake.log")"
    tr -s ' \n' '  ' <"$dir/cmake.log" |
        grep -q "CMAKE_CXX_FLAGS has -m32, but this project does not use CXX" ||
        Fail "a C host with CMAKE_CXX_FLAGS=-m32 was not warned: $(cat "$dir/cmake.log")"
    echo "A C host with -m32 in CMAKE_CXX_FLAGS was warned that it builds 64-bit code"
fi

# The tarball, unpacked elsewhere.
(cd "$build" && cpack -G TGZ -B "$work/tarball") >"$work/cpack.log" 2>&1 ||
    Fail "cpack: $(cat "$work/cpack.log")"
tar -xzf "$work"/tarball/*.tar.gz -C "$work/tarball"
unpacked=$(find "$work/tarball" -mindepth 1 -maxdepth 1 -type d -name 'screen-selector-*')
[ -n "$unpacked" ] || Fail "the tarball holds no screen-selector-* directory"
mv "$unpacked" "$work/moved"
# Hosts compile plugindir in: a plain path, with no "/../" in it.
plugindir=$(PKG_CONFIG_PATH=$work/moved/lib/$multiarch $pc --variable=plugindir screen-selector)
[ "$plugindir" = "$work/moved/lib/$multiarch/screen-selector" ] ||
    Fail "the tarball's screen-selector.pc gives plugindir $plugindir"
PKG_CONFIG_PATH=$work/moved/lib/$multiarch \
    Host "$work/tarball-host" "$work/moved/lib/$multiarch/screen-selector/libScreenSelector.so"
