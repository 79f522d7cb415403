#!/bin/sh
# check-glibc-versions.sh LIBRARY FLOOR: fails when LIBRARY needs a glibc
# symbol version newer than FLOOR, since the dynamic loader of an older C
# library refuses to load it ("version GLIBC_2.34 not found").
set -eu
library=$1 floor=$2

# Whether version $1 is newer than the floor.
NewerThanFloor() {
    [ "$(printf '%s\n%s\n' "$floor" "$1" | sort -V | tail -n 1)" != "$floor" ]
}

# objdump -T: one dynamic symbol a line, "(GLIBC_2.0)  name" at its end.
needed=$(objdump -T "$library" |
    sed -n 's/.*GLIBC_\([0-9][0-9.]*\)[) ]* \([^ ]*\)$/\1 \2/p' | sort -V)
if [ -z "$needed" ]; then
    echo "$library: objdump -T shows no glibc symbol versions"
    exit 1
fi
newest=$(echo "$needed" | tail -n 1 | cut -d' ' -f1)
if NewerThanFloor "$newest"; then
    echo "$library needs glibc symbol versions newer than $floor:"
    echo "$needed" | while read -r version name; do
        if NewerThanFloor "$version"; then echo "  $name@GLIBC_$version"; fi
    done
    exit 1
fi
echo "$library: newest glibc symbol version GLIBC_$newest (floor $floor)"
