#!/bin/sh
# Installs the system packages that one use of the project needs, on Debian 12
# (amd64, with i386 for the 32-bit build).  Safe to run again: it does
# nothing when everything is there.
#   scripts/install-deps.sh [demo|screenshot|all]
#     demo        what scripts/demo.sh needs: the 32-bit build of the
#                 library and the sample player
#     screenshot  what scripts/screenshot.sh needs: the same and a private
#                 X server
#     all         (the default) also the 64-bit build, the tests (with the
#                 accessibility stack, a screen reader and its speech, the
#                 window managers that the small-screen tests run, and the
#                 players of other runtimes: clang++ with libc++, LuaJIT,
#                 SDL2), the packages and the benchmarks
# The 32-bit libc++ player's libc++ cannot be installed beside the 64-bit
# one: the i386 build downloads it with apt (tests/unpack-libcxx.sh).
set -eu

demo="cmake make pkg-config g++ g++-multilib libgtk2.0-dev:i386 gettext"
screenshot="$demo xvfb xauth"
case "${1:-all}" in
    demo) packages=$demo ;;
    screenshot) packages=$screenshot ;;
    all) packages="$screenshot libgtk2.0-dev libgtest-dev libgtest-dev:i386
  xdotool x11-utils imagemagick locales
  valgrind libc6-dbg libc6-dbg:i386
  dpkg-dev file lintian libgtk2.0-doc libgail-common libgail-common:i386
  libgtk-3-dev libgtk-3-dev:i386
  dbus-daemon at-spi2-core libatk-adaptor:i386 python3-pyatspi
  orca speech-dispatcher libao4
  xfwm4 fluxbox icewm meson ninja-build
  clang libc++-14-dev libc++abi-14-dev luajit:i386 libluajit-5.1-2
  libsdl2-dev libsdl2-dev:i386 libxtst-dev libxtst-dev:i386
  awesome enlightenment kwin-x11 tint2 xsettingsd python3" ;;
    *) echo "usage: $0 [demo|screenshot|all]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

# A name without an architecture means the machine's own (or "all"); with
# both architectures installed, dpkg-query lists one line for each.
native=$(dpkg --print-architecture)
missing=""
for p in $packages; do
    case "$p" in *:*) arch=${p#*:} ;; *) arch="$native|all" ;; esac
    dpkg-query -W -f='${Architecture} ${Status}\n' "$p" 2>/dev/null |
        grep -Eq "^($arch) install ok installed$" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

echo "Installing:$missing"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
