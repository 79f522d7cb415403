#!/bin/sh
# The library exports exactly the symbols that its public header declares,
# and the library's one list of its exports (which the linker's version
# script and the layout's handler table are made from) names exactly those:
#   check-exports.sh LIBRARY HEADER EXPORTS_LIST CXX
# (the list is read as the build reads it, through the C preprocessor CXX)
set -eu
library=$1 header=$2 list=$3 cxx=$4
names=$(mktemp -d)
trap 'rm -rf "$names"' EXIT

# What the header declares at file scope, as it writes every declaration:
# starting in the first column, the name after its result type.
grep -E '^[A-Za-z]' "$header" | grep -vE '^(typedef|struct) ' |
    sed -n 's/^.*[ *]\([A-Za-z_][A-Za-z0-9_]*\) *[(;].*$/\1/p' | sort >"$names/header"
printf '%s\n' '#include "ScreenSelectorExports.h"' \
    '#define NAME(name, signals) name' \
    'LIBRARY_EXPORTS(NAME)' |
    "$cxx" -E -P -x c++ -I"$(dirname "$list")" - | tr ' ' '\n' | grep . | sort >"$names/list"
nm -D --defined-only --format=posix "$library" | awk '{print $1}' | sort >"$names/library"

status=0
for other in list library; do
    if ! diff -u "$names/header" "$names/$other" >"$names/diff"; then
        echo "the header ($header) and the $other differ:"
        cat "$names/diff"
        status=1
    fi
done
[ "$status" -eq 0 ] || exit 1
echo "$library: exactly the $(wc -l <"$names/header") symbols that the header declares and the list names"
