#!/bin/sh
# The library exports exactly its six interface symbols and nothing else.
set -eu
expected="LoadScreenSelectorWindow
OnInputListRowActivated
OnScreenSelectorOK
OnScreenSelectorQuit
ScreenSelectorUI
SetupVelquinCallbacks"
actual=$(nm -D --defined-only --format=posix "$1" | awk '{print $1}' | sort)
if [ "$actual" != "$expected" ]; then
    echo "unexpected dynamic symbols in $1:"
    echo "$actual"
    exit 1
fi
echo "$1: exactly the six interface symbols"
