#!/bin/sh
# check-runtime-floor.sh LIBRARY FLOOR: fails when LIBRARY needs a C++
# runtime (libstdc++, libc++ or libc++abi, or a symbol of theirs), since it
# would then mix with the player's own, or a libgcc_s symbol version newer
# than GCC_FLOOR: of GCC's runtime it uses only the unwinder.
set -eu
library=$1 floor=$2

needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
    echo "$library: readelf -d shows no needed libraries"
    exit 1
fi
runtime=$(echo "$needed" | grep -E '^lib(stdc\+\+|c\+\+|c\+\+abi)\.so' || true)
if [ -n "$runtime" ]; then
    echo "$library needs a C++ runtime: $runtime"
    exit 1
fi
# objdump -T: one dynamic symbol a line, "(VERSION)  name" at its end; a
# C++ runtime call that escaped the link would show here too (the C
# library's own __cxa_atexit and __cxa_finalize are not the C++ runtime's).
symbols=$(objdump -T "$library")
cxx=$(echo "$symbols" | grep -Ev ' __cxa_(atexit|finalize)$' |
    grep -E '(GLIBCXX|CXXABI)_| __cxa_| __gxx_| _ZS' || true)
if [ -n "$cxx" ]; then
    echo "$library uses the C++ runtime:"
    echo "$cxx"
    exit 1
fi
gcc=$(echo "$symbols" | sed -n 's/.*GCC_\([0-9][0-9.]*\)[) ]* \([^ ]*\)$/\1 \2/p' | sort -V)
newest=$(echo "$gcc" | tail -n 1 | cut -d' ' -f1)
if [ -n "$newest" ] &&
   [ "$(printf '%s\n%s\n' "$floor" "$newest" | sort -V | tail -n 1)" != "$floor" ]; then
    echo "$library needs libgcc_s symbol versions newer than GCC_$floor:"
    echo "$gcc"
    exit 1
fi
echo "$library: no C++ runtime; libgcc_s ${newest:+up to GCC_$newest }(floor $floor)"
