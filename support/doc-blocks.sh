# Shell functions for the checks that run a document's code as printed
# (sourced, not run).

# The fenced blocks of `language` in `file`, each followed by a line "--".
#   Blocks FILE LANGUAGE
Blocks() {
    awk -v language="$2" '
        !inside && $0 == "```" language { inside = 1; next }
        inside && /^```$/ { inside = 0; print "--"; next }
        inside { print }' "$1"
}

# The block of `language` in `file` whose first line begins with `start`.
#   Block FILE LANGUAGE START
Block() {
    Blocks "$1" "$2" | awk -v start="$3" '
        BEGIN { first = 1 }
        /^--$/ { if (found) exit; first = 1; next }
        first && index($0, start) == 1 { found = 1 }
        { first = 0 }
        found { print }'
}
