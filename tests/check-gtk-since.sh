#!/bin/sh
# check-gtk-since.sh LIBRARY FLOOR ALLOWED DOCDIR...: fails when LIBRARY
# calls a GTK+ or GDK function that the GTK+ 2 reference (DOCDIR: the
# gtk2/ and gdk2/ folders of libgtk2.0-doc) marks "Since:" a version newer
# than FLOOR, unless the file ALLOWED names it.  The compiler cannot catch
# these: GTK+ 2's headers have no version guards.
set -eu
library=$1 floor=$2 allowed=$3
shift 3
for dir in "$@"; do
    if [ ! -d "$dir" ]; then
        echo "The GTK+ 2 reference is not installed ($dir is missing):" \
             "scripts/install-deps.sh installs libgtk2.0-doc."
        exit 1
    fi
done

# "name version" for every documented function; one without "Since:" is
# as old as GTK+ 2 itself.
index=$(for dir in "$@"; do cat "$dir"/*.html; done | awk '
    /<h3>/ {
        if (name != "") print name, "2.0"
        name = ""
        # A function: "<h3>gtk_main ()</h3>" (a no-break space before
        # "()"), a few without "()".
        if (match($0, /<h3>[a-z][a-z0-9_]*/))
            name = substr($0, RSTART + 4, RLENGTH - 4)
    }
    name != "" && /<p class="since">Since:/ {
        line = $0
        sub(/.*Since: (<[^>]*>)?/, "", line)
        match(line, /^[0-9]+(\.[0-9]+)*/)
        print name, substr(line, 1, RLENGTH)
        name = ""
    }
    END { if (name != "") print name, "2.0" }')

# Prints the version of function $1.  Type and error-domain functions are not
# documented one by one: they are as old as the oldest function of their type.
SinceOf() {
    version=$(echo "$index" | awk -v f="$1" '$1 == f { print $2; exit }')
    if [ -z "$version" ]; then
        case "$1" in
            *_get_type | *_error_quark)
                prefix=${1%_get_type}
                prefix=${prefix%_error_quark}_
                version=$(echo "$index" | awk -v p="$prefix" 'index($1, p) == 1 { print $2 }' |
                    sort -V | head -n 1) ;;
        esac
    fi
    echo "$version"
}

NewerThanFloor() {
    [ "$(printf '%s\n%s\n' "$floor" "$1" | sort -V | tail -n 1)" != "$floor" ]
}

calls=$(nm -D --undefined-only "$library" | awk '$NF ~ /^(gtk|gdk)_/ { print $NF }' | sort -u)
if [ -z "$calls" ]; then
    echo "$library: nm shows no GTK+ or GDK calls"
    exit 1
fi
status=0
checked=0
for call in $calls; do
    version=$(SinceOf "$call")
    if [ -z "$version" ]; then
        case "$call" in
            # GDK-Pixbuf is a library of its own, held to its floor by the
            # compiler (GDK_PIXBUF_VERSION_MAX_ALLOWED).
            gdk_pixbuf_*) continue ;;
        esac
        echo "  $call: not in the GTK+ 2 reference"
        status=1
        continue
    fi
    checked=$((checked + 1))
    if NewerThanFloor "$version" && ! grep -q "^$call\([[:space:]]\|$\)" "$allowed"; then
        echo "  $call: since $version"
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "$library calls the GTK+/GDK functions above, newer than $floor (or unknown);" \
         "look them up at run time, or guard them and list them in $allowed."
    exit 1
fi
echo "$library: $checked GTK+/GDK calls, none newer than $floor but those allowed in $(basename "$allowed")"
