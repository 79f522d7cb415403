#!/usr/bin/env python3
# Makes a home for enlightenment's first start in a test: its standard
# profile without its shelf, which no other program can see (it sets no
# work area and no strut) and which would cover the bottom of the screen,
# so that the panels on screen are the ones that the test starts.  Without
# this home enlightenment opens its first-start wizard.
#   enlightenment-home.py HOME
# enlightenment's settings are eet files: the library that it comes with
# reads one into text and writes the text back.
import ctypes
import os
import sys

STANDARD = "/usr/share/enlightenment/data/config/standard/e.cfg"


def main(home):
    eet = ctypes.CDLL("libeet.so.1")
    eet.eet_open.restype = ctypes.c_void_p
    eet.eet_open.argtypes = [ctypes.c_char_p, ctypes.c_int]
    eet.eet_close.argtypes = [ctypes.c_void_p]
    dump = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)
    eet.eet_data_dump.argtypes = [ctypes.c_void_p, ctypes.c_char_p, dump, ctypes.c_void_p]
    eet.eet_data_undump.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                                    ctypes.c_int, ctypes.c_int]
    eet.eet_init()

    pieces = []
    keep = dump(lambda data, text: pieces.append(text))
    source = eet.eet_open(STANDARD.encode(), 0)  # EET_FILE_MODE_READ
    if not source or not eet.eet_data_dump(source, b"config", keep, None):
        sys.exit("cannot read " + STANDARD)
    eet.eet_close(source)
    text = b"".join(pieces)

    start = text.index(b'\n    group "shelves" list {\n')
    end = text.index(b"\n    }\n", start) + len(b"\n    }")
    text = text[:start] + text[end:]

    folder = os.path.join(home, ".e", "e", "config", "standard")
    os.makedirs(folder, exist_ok=True)
    target = eet.eet_open(os.path.join(folder, "e.cfg").encode(), 1)  # EET_FILE_MODE_WRITE
    if not target or not eet.eet_data_undump(target, b"config", text, len(text), 1):
        sys.exit("cannot write the settings")
    eet.eet_close(target)


if __name__ == "__main__":
    main(sys.argv[1])
