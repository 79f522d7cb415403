#!/bin/sh
# check-package.sh BUILD_DIR ARCH MULTIARCH FLOOR: makes the build's Debian
# package with CPack and checks it: the architecture, exactly the files a
# host needs (library, header, pkg-config file, CMake package, translations),
# the library's word size, the pkg-config prefix, and dependencies from
# dpkg-shlibdeps that ask for no C library newer than FLOOR.
set -eu
build=$(cd "$1" && pwd) arch=$2 multiarch=$3 floor=$4
out=$build/package-check
rm -rf "$out"
mkdir -p "$out"

Fail() {
    echo "FAILED: $*"
    exit 1
}

(cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1 ||
    Fail "cpack: $(cat "$out/cpack.log")"
deb=$(find "$out" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || Fail "cpack made no .deb: $(cat "$out/cpack.log")"
echo "$(basename "$deb"):"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Architecture)" = "$arch" ] || Fail "Architecture: $(field Architecture), not $arch"

# The file list: every entry is one of these, and each of the five is there.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||; s|/$||' | grep . >"$out/files"
lib=usr/lib/$multiarch
required="usr/include/screen-selector/ScreenSelector.h
$lib/libScreenSelector.so
$lib/pkgconfig/screen-selector.pc
$lib/cmake/ScreenSelector/ScreenSelectorConfig.cmake
$lib/cmake/ScreenSelector/ScreenSelectorConfigVersion.cmake"
unexpected=$(grep -Ev "^(usr|usr/include|usr/include/screen-selector|usr/lib|$lib|$lib/pkgconfig|$lib/cmake|$lib/cmake/ScreenSelector|usr/share|usr/share/locale(/[^/]+(/LC_MESSAGES(/screen-selector\.mo)?)?)?)$" "$out/files" |
    grep -Fxv "$required" || true)
[ -z "$unexpected" ] || Fail "files that do not belong in the package:
$unexpected"
for file in $required; do
    grep -Fxq "$file" "$out/files" || Fail "$file is missing from the package"
done

dpkg-deb -x "$deb" "$out/root"
case "$arch" in
    i386) word="ELF 32-bit LSB shared object, Intel 80386" ;;
    amd64) word="ELF 64-bit LSB shared object, x86-64" ;;
esac
file -b "$out/root/$lib/libScreenSelector.so" | grep -q "^$word" ||
    Fail "the library is $(file -b "$out/root/$lib/libScreenSelector.so")"
grep -qx "prefix=/usr" "$out/root/$lib/pkgconfig/screen-selector.pc" ||
    Fail "screen-selector.pc has $(grep '^prefix=' "$out/root/$lib/pkgconfig/screen-selector.pc")"

# Depends, as dpkg-shlibdeps read it off the library: the toolkit and the
# C library, and a C library no newer than the floor.
depends=$(field Depends)
echo "  Depends: $depends"
for package in libc6 libglib2.0-0 libgtk2.0-0; do
    echo "$depends" | grep -Eq "(^|, )$package( |,|$)" || Fail "Depends has no $package"
done
libc=$(echo "$depends" | sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p')
[ -n "$libc" ] || Fail "Depends gives no lowest libc6 version"
[ "$(printf '%s\n%s\n' "$floor" "$libc" | sort -V | tail -n 1)" = "$floor" ] ||
    Fail "Depends asks for libc6 $libc, newer than $floor"
echo "  files:"
sed 's/^/    /' "$out/files"
