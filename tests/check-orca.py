#!/usr/bin/python3
"""The sample player as a blind player meets it: the real screen reader
(Orca) with the real speech stack, the player driven by keys alone, and
what was spoken checked line by line.

    dbus-run-session -- /usr/bin/python3 check-orca.py PLAYER

On the display in DISPLAY, in a home folder of its own: a window manager
(icewm; without one Orca says nothing), a speech-dispatcher whose one output
module appends each spoken text to a transcript file, Orca, and the player
(with GTK_MODULES=gail:atk-bridge).  Each key waits until Orca has said what
the key should make it say, then the transcript since the key is checked:
the tab as the dialog opens and the title as Orca's title command says
it, each list's name once as the focus enters it, the column of each cell
of the input list, the capture window's instructions, Cancel and OK.  Each check prints "ok" or "FAIL";
the exit status is 1 if any failed.

Nothing here is shared with another run: the X server and the session bus
are the caller's, speech-dispatcher listens on a socket in the home folder,
and Orca is started from its Python package rather than as /usr/bin/orca,
which refuses to start beside another Orca of the same user (and whose
--replace would end the others).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
try:
    from atspi_session import check, end_bus_launcher, failures, hold_display, wait_for
except ImportError as error:
    sys.exit("check-orca: %s (python3-gi is needed: scripts/install-deps.sh)" % error)
if not shutil.which("orca"):
    sys.exit("check-orca: Orca is not installed (scripts/install-deps.sh installs it)")

TITLE = "Sample Game"
# Orca speaks within a second of an event here; the bound is for a busy
# machine.
SPEECH_SECONDS = 20

# ---- The speech stack ------------------------------------------------------

def write_speech_settings(home, transcript):
    """speech-dispatcher's settings: one output module, the generic one,
    whose command appends the text to the transcript (each message on a
    line of its own); sound goes to libao's null driver, as there is no
    sound device to open."""
    folder = os.path.join(home, "speech-dispatcher")
    os.makedirs(os.path.join(folder, "modules"))
    with open(os.path.join(folder, "speechd.conf"), "w") as conf:
        conf.write('AddModule "transcript" "sd_generic" "transcript.conf"\n'
                   'DefaultModule "transcript"\n'
                   'AudioOutputMethod "libao"\n'
                   'LogDir "%s"\n' % home)
    with open(os.path.join(folder, "modules", "transcript.conf"), "w") as conf:
        # sd_generic puts the text for $DATA with its quotes escaped.
        conf.write('GenericExecuteSynth "printf \'%%s\\\\n\' \\\'$DATA\\\' >> %s"\n'
                   'GenericLanguage "en" "en" "utf-8"\n'
                   'AddVoice "en" "MALE1" "transcript"\n'
                   'DefaultVoice "transcript"\n' % transcript)
    with open(os.path.join(home, ".libao"), "w") as ao:
        ao.write("default_driver=null\nquiet\n")
    return folder


# Orca as /usr/bin/orca starts it, less the check for other Orcas of the
# user, with its debug output in a file (for a failure's report) and
# without the echo of each key, which would only stand between what the
# keys make it say.
ORCA = """
import sys
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)
from orca import orca
orca.getSettingsManager().activate(None, {"enableKeyEcho": False})
sys.exit(orca.main())
"""


def start(command, environment, log):
    """A program in a process group of its own, for stop()."""
    return subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True)


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def window_manager_running():
    result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                            capture_output=True, text=True)
    return "window id" in result.stdout


def window_shown(name):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                          capture_output=True).returncode == 0


# ---- The transcript --------------------------------------------------------

class Transcript:
    """The spoken text so far, read from the file that the output module
    appends to; mark() starts a new stretch, said() is what was spoken
    since, one message (or line of one) a line."""

    def __init__(self, path):
        self.path = path
        self.start = 0

    def text(self):
        try:
            with open(self.path, encoding="utf-8") as spoken:
                return spoken.read()
        except FileNotFoundError:
            return ""

    def mark(self):
        self.start = len(self.text())

    def said(self):
        return [line.strip() for line in self.text()[self.start:].splitlines() if line.strip()]

    def wait_for(self, pattern, still_worth_it, seconds=SPEECH_SECONDS):
        """The lines since the mark once one matches `pattern`, and after
        a moment's quiet, so that the rest of what the event says is in;
        the lines so far when nothing matches in time."""
        found = wait_for(lambda: any(re.search(pattern, line) for line in self.said()),
                         still_worth_it, seconds)
        if found:
            quiet_until(lambda: len(self.said()))
        return self.said()


def quiet_until(measure, quiet_seconds=0.6, bound=5):
    """Waits until measure() has not changed for `quiet_seconds`."""
    last, since, deadline = measure(), time.monotonic(), time.monotonic() + bound
    while time.monotonic() < deadline and time.monotonic() - since < quiet_seconds:
        time.sleep(0.05)
        now = measure()
        if now != last:
            last, since = now, time.monotonic()


def count(lines, text):
    """How often `text` was spoken as a message of its own."""
    return sum(1 for line in lines if line.rstrip(".") == text)


# ---- The steps -------------------------------------------------------------

# What is checked in what Orca said after a key: each judge returns
# whether it passed and what it saw.
def once(name):
    return lambda lines: (count(lines, name) == 1 and not any("panel" in l for l in lines),
                          "%r once, no panel, in %s" % (name, lines))


def spoken(*texts):
    return lambda lines: (all(any(t in l for l in lines) for t in texts),
                          "%s in %s" % (list(texts), lines))


def spoken_cell(text, column):
    return lambda lines: (count(lines, text) >= 1 and count(lines, column) == 1,
                          "cell %r with its column %r in %s" % (text, column, lines))


# Each key, the line that tells Orca has answered it, the step's name and
# its judge.  The focus starts on the Graphics tab; the player's built-in
# axes start with Move Forward (w / Up).
STEPS = [
    ("Tab", r"^Screen resolution", "the resolution list's name once",
     once("Screen resolution")),
    ("Tab", r"Windowed", "the Windowed box", spoken("Windowed check box")),
    ("Tab", r"^Graphics Quality", "the quality list's name once", once("Graphics Quality")),
    # From inside a list, the next tab, and the focus into its list.
    ("ctrl+Page_Down", r"^table with", "the Input tab, then its list's name once",
     lambda lines: (count(lines, "Input page tab") == 1 and count(lines, "Input") == 1
                    and not any("panel" in l for l in lines),
                    "'Input page tab' and 'Input' once each in %s" % lines)),
]


def check_title(transcript, player, step):
    """Orca says a window's title as the window takes the focus only when
    it takes in the window's activation before the focus inside it; on a
    busy machine it often meets the focus first and says that alone.  Its
    title command (Orca+KP_Enter, Insert being the Orca key) says the
    title of the window with the focus whatever the order: asked again
    until it answers with the title, as it may still be taking in the
    window's events when first asked.  Its keys reach the player too: it
    is asked where KP_Enter does nothing (on the tab, not in the input
    list, where it would open the capture window)."""
    alive = lambda: player.poll() is None
    heard, deadline = [], time.monotonic() + SPEECH_SECONDS
    while alive() and time.monotonic() < deadline and not count(heard, TITLE):
        transcript.mark()
        subprocess.run(["xdotool", "keydown", "Insert", "key", "KP_Enter", "keyup", "Insert"],
                       check=False)
        heard += transcript.wait_for(r"^%s\.?$" % re.escape(TITLE), alive, 3)
    check(step, count(heard, TITLE) >= 1, "%r in %s" % (TITLE, heard))


def run_steps(transcript, player, steps):
    alive = lambda: player.poll() is None
    for key, answer, step, judge in steps:
        transcript.mark()
        subprocess.run(["xdotool", "key", key], check=False)
        lines = transcript.wait_for(answer, alive)
        passed, detail = judge(lines)
        check("%s: %s" % (key, step), passed, detail)


# The input list's cursor comes in on Move Forward's name: Right to its
# primary binding, Right to its secondary, and back.
CELLS = [
    ("Right", "w", "Primary"),
    ("Right", "Up", "Secondary"),
    ("Left", "w", "Primary"),
    ("Left", "Move Forward", "Control"),
]

REBIND = [
    ("Return", r"Escape leaves it as it is", "the capture window with its instructions",
     spoken("Bind Move Forward frame", "Press a key or a mouse button",
            "Escape leaves it as it is")),
]

# After k has closed the capture window.
LEAVE = [
    ("Right", r"^Primary\.?$", "the new binding with its column", spoken_cell("k", "Primary")),
    ("ctrl+Page_Up", r"^Graphics Quality", "the Graphics tab and the list that had the focus",
     lambda lines: (count(lines, "Graphics page tab") == 1
                    and count(lines, "Graphics Quality") == 1,
                    "'Graphics page tab' and 'Graphics Quality' once each in %s" % lines)),
    ("Tab", r"Cancel", "Cancel", spoken("Cancel push button")),
    ("Tab", r"OK", "OK", spoken("OK push button")),
]


def drive(transcript, player):
    opened = transcript.wait_for(r"page tab", lambda: player.poll() is None)
    check("the dialog opens on its tab, its title at most once",
          spoken("Graphics page tab")(opened)[0] and count(opened, TITLE + " frame") <= 1,
          "%s" % opened)
    check_title(transcript, player, "the dialog's title")
    run_steps(transcript, player, STEPS)
    run_steps(transcript, player, [
        (key, r"^%s\.?$" % column, "%s with its column %s" % (text, column),
         spoken_cell(text, column)) for key, text, column in CELLS])
    # Return on the name rebinds the primary binding.
    run_steps(transcript, player, REBIND)
    # Orca may say nothing as the focus comes back (see check_title): the
    # capture window's going is waited for on the X server, and the next
    # key checks what the dialog says.
    subprocess.run(["xdotool", "key", "k"], check=False)
    check("k: the capture window closes",
          wait_for(lambda: not window_shown("Bind Move Forward"), lambda: player.poll() is None,
                   SPEECH_SECONDS), "no window named 'Bind Move Forward' shown")
    run_steps(transcript, player, LEAVE)
    subprocess.run(["xdotool", "key", "Return"], check=False)


# ---- The run ---------------------------------------------------------------

def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-orca.py PLAYER")
    if not check("X server", hold_display(), "DISPLAY=%s" % os.environ.get("DISPLAY")):
        return 1
    home = tempfile.mkdtemp(prefix="selector-orca.")
    transcript = Transcript(os.path.join(home, "transcript"))
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=runtime,
                       SPEECHD_ADDRESS="unix_socket:" + os.path.join(home, "speechd.sock"),
                       LANG="C.UTF-8", LANGUAGE="")
    for name in ("LC_ALL", "LC_MESSAGES", "NO_AT_BRIDGE", "GTK_MODULES"):
        environment.pop(name, None)
    speech_settings = write_speech_settings(home, transcript.path)
    programs = []
    with open(os.path.join(home, "log"), "w+") as log, \
            open(os.path.join(home, "player"), "w+") as player_output:
        try:
            programs.append(start(["speech-dispatcher", "-s", "-t", "0", "-C", speech_settings,
                                   "-c", "unix_socket", "-S",
                                   os.path.join(home, "speechd.sock")], environment, log))
            programs.append(start(["icewm"], environment, log))
            if not check("window manager", wait_for(window_manager_running), "icewm"):
                return 1
            orca = start(["/usr/bin/python3", "-c", ORCA, os.path.join(home, "orca-debug")],
                         environment, log)
            programs.append(orca)
            transcript.mark()
            started = transcript.wait_for(r"Screen reader on", lambda: orca.poll() is None)
            if not check("Orca speaks", count(started, "Screen reader on") == 1,
                         "%s" % started):
                return 1
            player = start([sys.argv[1]], dict(environment, GTK_MODULES="gail:atk-bridge"),
                           player_output)
            programs.append(player)
            drive(transcript, player)
            try:
                player.wait(SPEECH_SECONDS)
            except subprocess.TimeoutExpired:
                pass
            player_output.seek(0)
            output = player_output.read()
            check("OK starts the game with the new binding",
                  player.returncode == 0 and "Move Forward: k / Up" in output
                  and "Starting %s." % TITLE in output,
                  "exit status %s, output %r" % (player.returncode, output[-300:]))
            # Under the sanitizers, a report fails the run like any other check.
            check("no sanitizer report",
                  "Sanitizer:" not in output and "runtime error:" not in output,
                  "in the player's output")
        finally:
            for program in reversed(programs):
                stop(program)
            ended = end_bus_launcher()
            if ended:
                check("AT-SPI bus launcher ended", ended[1], "pid %d" % ended[0])
            log.seek(0)
            if failures:
                print("%d checks failed; the whole transcript:\n%s\nthe programs' output:\n%s"
                      % (len(failures), transcript.text(), log.read()[-3000:]))
                # Orca's debug output tells what it took in and in what order.
                print("kept for Orca's debug output: %s" % os.path.join(home, "orca-debug"))
            else:
                shutil.rmtree(home, ignore_errors=True)
    if failures:
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
