#!/bin/sh
# The i386 and amd64 Debian packages together, as a 64-bit desktop that
# runs 32-bit players has them.  Two steps, so that only the second needs
# the X server:
#   check-coinstall.sh packages BUILD_DIR SOURCE_DIR
#     makes this build's package, and the other architecture's from
#     SOURCE_DIR (its library alone, built in BUILD_DIR/coinstall);
#   check-coinstall.sh install BUILD_DIR README
#     checks that every path that both packages hold is the same file in
#     both; that dpkg installs both into a scratch root (its own database;
#     the toolkit comes from the machine), the second beside the first, not
#     over it; that each architecture's host, built and run as the README
#     prints it against that root, loads its own library, in the X server of
#     $DISPLAY; and that removing one package leaves the other whole.
set -eu
step=$1 build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$build/coinstall

Fail() {
    echo "FAILED: $*"
    exit 1
}

if [ "$step" = packages ]; then
    source=$(cd "$3" && pwd)
    rm -rf "$work"
    mkdir -p "$work/debs"
    (cd "$build" && cpack -G DEB -B "$work/debs") >"$work/cpack.log" 2>&1 ||
        Fail "cpack: $(cat "$work/cpack.log")"
    this=$(find "$work/debs" -maxdepth 1 -name '*.deb')
    case "$this" in
        *_amd64.deb) options="-DCMAKE_TOOLCHAIN_FILE=$source/cmake/i386-linux-gnu.cmake" ;;
        *_i386.deb) options="" ;;
        *) Fail "cpack made $this" ;;
    esac
    # The other library alone: no tests, no player, nothing built on install.
    other=$work/other-build
    # shellcheck disable=SC2086  # no options is no word
    { cmake -S "$source" -B "$other" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSELECTOR_TESTS=OFF \
          -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON $options &&
      cmake --build "$other" --target ScreenSelector SelectorChangelog -j "$(nproc)" &&
      (cd "$other" && cpack -G DEB -B "$work/debs"); } >"$work/other.log" 2>&1 ||
        Fail "the other architecture's package: $(cat "$work/other.log")"
    ls "$work/debs"/*.deb
    exit 0
fi

readme=$3
i386=$(find "$work/debs" -maxdepth 1 -name '*_i386.deb')
amd64=$(find "$work/debs" -maxdepth 1 -name '*_amd64.deb')
[ -n "$i386" ] && [ -n "$amd64" ] || Fail "packages made: $(ls "$work/debs")"
rm -rf "$work/i386" "$work/amd64" "$work/root" "$work/dpkg.log"

# The files of coinciding paths: dpkg refuses to install a second
# Multi-Arch: same package whose shared file differs.
for deb in "$i386" "$amd64"; do
    dpkg-deb -x "$deb" "$work/$(dpkg-deb -f "$deb" Architecture)"
done
shared=0
for file in $(cd "$work/i386" && find . -type f); do
    [ -e "$work/amd64/$file" ] || continue
    cmp -s "$work/i386/$file" "$work/amd64/$file" || Fail "$file differs between the packages"
    shared=$((shared + 1))
done
[ "$shared" -gt 0 ] || Fail "the packages have no file in common"
echo "The packages have $shared files in common, each the same in both"

# A scratch root with a dpkg database of its own.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
Dpkg() {
    dpkg --root="$root" --log=/dev/null --force-not-root --force-depends "$@" \
        >>"$work/dpkg.log" 2>&1 || Fail "dpkg $*: $(cat "$work/dpkg.log")"
}
Installed() {
    dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Package}:${Architecture} ${db:Status-Abbrev}\n' \
        2>/dev/null | grep ' ii' | cut -d' ' -f1 | sort | tr '\n' ' '
}
Dpkg --add-architecture i386
Dpkg --install "$amd64"
Dpkg --install "$i386"
[ "$(Installed)" = "screen-selector:amd64 screen-selector:i386 " ] ||
    Fail "installed side by side: $(Installed); dpkg said: $(cat "$work/dpkg.log")"
echo "Both packages installed side by side: $(Installed)"

# Each host as the README builds it, against its own package in the root.
for multiarch in x86_64-linux-gnu i386-linux-gnu; do
    case "$multiarch" in i386-*) bits=32 ;; *) bits=64 ;; esac
    PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/usr/lib/$multiarch/pkgconfig \
        "$here/check-readme-host.sh" "$readme" "$bits" "$work/host-$bits" \
        "$root/usr/lib/$multiarch/screen-selector/libScreenSelector.so"
done

# Removing one leaves the other's files, the shared ones included.
Dpkg --purge screen-selector:i386
[ "$(Installed)" = "screen-selector:amd64 " ] || Fail "after removing i386: $(Installed)"
for file in $(cd "$work/amd64" && find . -type f); do
    cmp -s "$work/amd64/$file" "$root/$file" || Fail "removing the i386 package took $file"
done
[ ! -e "$root/usr/lib/i386-linux-gnu/screen-selector/libScreenSelector.so" ] ||
    Fail "removing the i386 package left its library"
Dpkg --purge screen-selector:amd64
[ -z "$(Installed)" ] || Fail "after removing both: $(Installed)"
left=$(cd "$root" && find usr -type f 2>/dev/null || true)
[ -z "$left" ] || Fail "removing both packages left $left"
echo "Removing one package left the other whole; removing both left nothing"
