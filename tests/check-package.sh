#!/bin/sh
# check-package.sh BUILD_DIR SOURCE_DIR ARCH MULTIARCH FLOOR [NAME=VERSION...]:
# makes the build's Debian package with CPack and checks it: lintian finds
# no error, no warning and none of the hardening notes; the control fields
# (Architecture, Multi-Arch: same); exactly the files a host needs, the
# library in its private directory and a catalog for each language of
# po/LINGUAS; the copyright file from LICENSE and the changelog from NEWS;
# the library's word size; the pkg-config prefix; and Depends from
# dpkg-shlibdeps that asks for no C library newer than FLOOR, for no C++
# runtime, and for each NAME at least VERSION.
set -eu
build=$(cd "$1" && pwd) source=$2 arch=$3 multiarch=$4 floor=$5
shift 5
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

# Errors and warnings fail, and so do the notes of a binary built without
# a Debian build's hardening or with the compiler's notes left in.
lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' >"$out/lintian" || true
echo "  lintian: $(wc -l <"$out/lintian") tags"
sed 's/^/    /' "$out/lintian"
! grep -Eq '^[EW]: |^I: [^ ]+ (hardening-|binary-has-unneeded-section)' "$out/lintian" ||
    Fail "lintian: $(cat "$out/lintian")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Architecture)" = "$arch" ] || Fail "Architecture: $(field Architecture), not $arch"
[ "$(field Multi-Arch)" = same ] || Fail "Multi-Arch: $(field Multi-Arch), not same"

# The file list: every entry is one of these, and each of them is there.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||; s|/$||' | grep . >"$out/files"
lib=usr/lib/$multiarch
doc=usr/share/doc/screen-selector
required="usr/include/screen-selector/ScreenSelector.h
$lib/screen-selector/libScreenSelector.so
$lib/pkgconfig/screen-selector.pc
$lib/cmake/ScreenSelector/ScreenSelectorConfig.cmake
$lib/cmake/ScreenSelector/ScreenSelectorConfigVersion.cmake
usr/share/cmake/ScreenSelector/ScreenSelectorConfig.cmake
usr/share/cmake/ScreenSelector/ScreenSelectorConfigVersion.cmake
$doc/copyright
$doc/changelog.gz
$doc/host-contract.md
$doc/layouts.md
$(grep -v '^#' "$source/po/LINGUAS" | tr -s ' \t' '\n' | grep . |
    sed 's|.*|usr/share/locale/&/LC_MESSAGES/screen-selector.mo|')"
unexpected=$(grep -Ev "^(usr|usr/include|usr/include/screen-selector|usr/lib|$lib|$lib/screen-selector|$lib/pkgconfig|$lib/cmake|$lib/cmake/ScreenSelector|usr/share|usr/share/cmake|usr/share/cmake/ScreenSelector|usr/share/doc|$doc|usr/share/locale(/[^/]+(/LC_MESSAGES(/screen-selector\.mo)?)?)?)$" "$out/files" |
    grep -Fxv "$required" || true)
[ -z "$unexpected" ] || Fail "files that do not belong in the package:
$unexpected"
for file in $required; do
    grep -Fxq "$file" "$out/files" || Fail "$file is missing from the package"
done

dpkg-deb -x "$deb" "$out/root"
root=$out/root
case "$arch" in
    i386) word="ELF 32-bit LSB shared object, Intel 80386" ;;
    amd64) word="ELF 64-bit LSB shared object, x86-64" ;;
esac
so=$root/$lib/screen-selector/libScreenSelector.so
file -b "$so" | grep -q "^$word" || Fail "the library is $(file -b "$so")"
pcfile=$root/$lib/pkgconfig/screen-selector.pc
grep -qx "prefix=/usr" "$pcfile" || Fail "screen-selector.pc has $(grep '^prefix=' "$pcfile")"
[ "$(PKG_CONFIG_LIBDIR=$root/$lib/pkgconfig pkg-config --variable=plugindir screen-selector)" = \
  "/$lib/screen-selector" ] || Fail "screen-selector.pc: $(cat "$pcfile")"

# The licence and the changes, as Debian keeps them.
grep -qx "License: Zlib" "$root/$doc/copyright" || Fail "copyright: $(cat "$root/$doc/copyright")"
sed -n '3,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /' >"$out/license-terms"
grep -qxF "Copyright: $(sed -n '1s/^Copyright (C) //p' "$source/LICENSE")" "$root/$doc/copyright" ||
    Fail "copyright names another holder than LICENSE: $(cat "$root/$doc/copyright")"
tail -n "$(wc -l <"$out/license-terms")" "$root/$doc/copyright" | cmp -s - "$out/license-terms" ||
    Fail "copyright does not end with the terms of LICENSE"
gzip -dc "$root/$doc/changelog.gz" | cmp -s - "$source/NEWS" || Fail "changelog.gz is not NEWS"
[ "$(dpkg-parsechangelog -l "$source/NEWS" -S Version)" = "$(field Version)" ] ||
    Fail "NEWS is about version $(dpkg-parsechangelog -l "$source/NEWS" -S Version), the package $(field Version)"

# Depends, as dpkg-shlibdeps read it off the library: the toolkit and the
# C library, a C library no newer than the floor, and the toolkit at least
# at the floors the build holds the library to.
depends=$(field Depends)
echo "  Depends: $depends"
for package in libc6 libglib2.0-0 libgtk2.0-0; do
    echo "$depends" | grep -Eq "(^|, )$package( |,|$)" || Fail "Depends has no $package"
done
# No C++ runtime: the player may bring its own, or none.
! echo "$depends" | grep -Eq "(^|, )(libstdc\+\+6|libc\+\+1[-0-9]*|libc\+\+abi1[-0-9]*)( |,|$)" ||
    Fail "Depends asks for a C++ runtime: $depends"
libc=$(echo "$depends" | sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p')
[ -n "$libc" ] || Fail "Depends gives no lowest libc6 version"
[ "$(printf '%s\n%s\n' "$floor" "$libc" | sort -V | tail -n 1)" = "$floor" ] ||
    Fail "Depends asks for libc6 $libc, newer than $floor"
for wanted in "$@"; do
    name=${wanted%%=*} version=${wanted#*=}
    echo "$depends" | grep -Fq "$name (>= $version)" ||
        Fail "Depends does not ask for $name $version or later"
done
echo "  files:"
sed 's/^/    /' "$out/files"
