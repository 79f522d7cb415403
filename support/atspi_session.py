"""What the tests that talk to the real accessibility stack share (the
AT-SPI test, the screen reader test): waiting with a bound, holding the X
server, ending the AT-SPI bus launcher that the session bus started, and
the steps' outcomes.
They run under dbus-run-session, with Debian's Python (pyatspi and gi are
Debian's)."""
import ctypes
import ctypes.util
import os
import signal
import time

from gi.repository import Gio, GLib

# Bounds a wedged program or bus; nothing here measures them.
WAIT_SECONDS = 30

# The steps that failed, in order.
failures = []


def check(step, passed, detail):
    """Prints the step's outcome and notes a failure; returns `passed`."""
    print("%s %s: %s" % ("ok" if passed else "FAIL", step, detail))
    if not passed:
        failures.append(step)
    return passed


def wait_for(condition, still_worth_it=lambda: True, seconds=WAIT_SECONDS):
    """condition()'s first true value, or None after `seconds` or once
    still_worth_it() is false."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and still_worth_it():
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    return None


def hold_display():
    """Opens a connection to the X server in DISPLAY and keeps it for the
    run (true once it is open).  The server resets when its last client
    leaves, and refuses to connect while it does (one connection in a few
    hundred here when clients come and go); with this one open, the
    programs' never meet a reset.  Tried again until the server answers."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    return bool(wait_for(lambda: xlib.XOpenDisplay(None)))


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def end_bus_launcher():
    """The session bus started the AT-SPI bus launcher on demand; left
    running, it would keep the output streams that CTest waits on.  Ends
    it by the pid that the session bus reports for org.a11y.Bus; returns
    that pid and whether it ended, or None when it never started."""
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                              GLib.Variant("(s)", ("org.a11y.Bus",)),
                              GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
    except GLib.Error:
        return None
    pid = reply.unpack()[0]
    os.kill(pid, signal.SIGTERM)
    return pid, bool(wait_for(lambda: not running(pid)))
