#!/bin/sh
# Unpacks Debian's i386 libc++ (with libc++abi and LLVM's libunwind, which
# it uses) into DIR, for the libc++ player of the 32-bit tests.  The i386
# packages cannot be installed beside the amd64 ones (both own files in
# /usr/lib/llvm-14/lib), so apt only downloads them; the machine needs the
# i386 architecture in its package lists (scripts/install-deps.sh).  Once
# all is unpacked, DIR/unpacked is made, for the build to depend on: the
# packages' own files keep the packages' dates.
#   unpack-libcxx.sh DIR
set -eu
dir=$1
rm -rf "$dir"
mkdir -p "$dir/packages"
cd "$dir/packages"
# As root, apt would download as its own user, who cannot write here.
sandbox=""
[ "$(id -u)" -ne 0 ] || sandbox="-o APT::Sandbox::User=root"
# shellcheck disable=SC2086  # the option is words
if ! apt-get download -q $sandbox libc++1-14:i386 libc++abi1-14:i386 libc++-14-dev:i386 \
    libc++abi-14-dev:i386 libunwind-14:i386 libunwind-14-dev:i386; then
    echo "Cannot download Debian's i386 libc++: the package lists need the i386" \
         "architecture and to be up to date (apt-get update; scripts/install-deps.sh)" >&2
    exit 1
fi
for package in *.deb; do
    dpkg-deb -x "$package" "$dir"
done
touch "$dir/unpacked"
