#!/bin/sh
# check-staged-install.sh BUILD_DIR README LIBRARY MULTIARCH BITS: the
# README's host example, built and run to OK as the README prints it
# (check-readme-host.sh), against each place a host finds the library:
#   the build tree, through its screen-selector-uninstalled.pc;
#   a DESTDIR stage of `cmake --install`, through pkg-config with the stage
#   as its sysroot, and through the README's CMake lines;
#   the unpacked tarball, through the PKG_CONFIG_PATH that the README gives.
# A CMake host of the other word size is turned down with a message that
# names the architecture the stage has.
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

# A host of the other word size finds this package's files, and is told why
# it cannot have them.
if [ "$bits" = 32 ]; then other=""; else other=-m32; fi
mkdir -p "$work/other"
printf 'cmake_minimum_required(VERSION 3.18)\nproject(OtherHost CXX)\nfind_package(ScreenSelector 1.0 REQUIRED)\n' \
    >"$work/other/CMakeLists.txt"
# shellcheck disable=SC2086  # no flags is no word
if cmake -S "$work/other" -B "$work/other/build" -DCMAKE_PREFIX_PATH="$stage/usr/local" \
        ${other:+-DCMAKE_CXX_FLAGS=$other} >"$work/other.log" 2>&1; then
    Fail "a host of the other word size found the $bits-bit package"
fi
# CMake wraps the message's lines.
tr -s ' \n' '  ' <"$work/other.log" | grep -q "has the ScreenSelector library for $multiarch only" ||
    Fail "a host of the other word size got: $(cat "$work/other.log")"
echo "A host of the other word size was told: the stage has the library for $multiarch only"

# The tarball, unpacked elsewhere.
(cd "$build" && cpack -G TGZ -B "$work/tarball") >"$work/cpack.log" 2>&1 ||
    Fail "cpack: $(cat "$work/cpack.log")"
tar -xzf "$work"/tarball/*.tar.gz -C "$work/tarball"
unpacked=$(find "$work/tarball" -mindepth 1 -maxdepth 1 -type d -name 'screen-selector-*')
[ -n "$unpacked" ] || Fail "the tarball holds no screen-selector-* directory"
mv "$unpacked" "$work/moved"
PKG_CONFIG_PATH=$work/moved/lib/$multiarch/pkgconfig \
    Host "$work/tarball-host" "$work/moved/lib/$multiarch/screen-selector/libScreenSelector.so"
