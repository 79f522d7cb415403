#!/bin/sh
# Builds the packages into build/packages: a Debian package and a tarball
# for i386 (from the i386 build) and for amd64 (from the x86_64 build).
# Installs what is missing first.  SELECTOR_FLAVOURS="i386" picks fewer.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
mkdir -p build/packages
for flavour in ${SELECTOR_FLAVOURS:-i386 x86_64}; do
    echo "== $flavour"
    scripts/build.sh "$flavour"
    # Dependencies come from dpkg-shlibdeps, reading the library itself.
    (cd "build/$flavour" && cpack -B "$PWD/../packages" >cpack.log) ||
        { cat "build/$flavour/cpack.log"; exit 1; }
done
rm -rf build/packages/_CPack_Packages
ls -l build/packages/*.deb build/packages/*.tar.gz
