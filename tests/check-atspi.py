#!/usr/bin/python3
"""The dialog as a screen reader meets it, through the real accessibility
stack: the toolkit's GAIL and atk-bridge modules in the dialog's process,
the AT-SPI bus and registry, and a pyatspi client here.

    dbus-run-session -- /usr/bin/python3 check-atspi.py HOST

HOST is the stand-in host (atspi_host), run with GTK_MODULES=gail:atk-bridge
on the display in DISPLAY.  The client reads the roles, names and relations
of the dialog's objects, chooses the last row of the resolution and quality
lists through the Selection interface, presses OK through the button's
Action interface, and checks what the host received.  Each check prints
"ok" or "FAIL" with its step; the exit status is 1 if any failed.  At the
end the AT-SPI bus launcher, which the session bus started on demand and
which may outlive the session, is ended.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
try:
    import pyatspi
    from atspi_session import (WAIT_SECONDS, check, end_bus_launcher, failures,
                                hold_display, wait_for)
except ImportError as error:
    sys.exit("check-atspi: %s (python3-pyatspi is needed: scripts/install-deps.sh)" % error)

TITLE = "Accessible Game"

# ---- The dialog's objects -------------------------------------------------

def dialog_frame():
    for app in pyatspi.Registry.getDesktop(0):
        for window in app or []:
            if window is not None and window.name == TITLE:
                return window
    return None


def every_object(root):
    """The objects a flat review meets, in order; a table's cells are its
    own business."""
    yield root
    if root.getRole() != pyatspi.ROLE_TABLE:
        for child in root:
            if child is not None:
                yield from every_object(child)


def with_role(objects, role):
    return [o for o in objects if o.getRole() == role]


def related(source, relation):
    for r in source.getRelationSet():
        if r.getRelationType() == relation:
            return [r.getTarget(i) for i in range(r.getNTargets())]
    return []


def points_back(source, relation, back):
    """The names of the objects that `source` has `relation` with, each
    marked "(one-way)" when it does not have `back` with `source`."""
    names = []
    for target in related(source, relation):
        mutual = any(o == source for o in related(target, back))
        names.append(target.name + ("" if mutual else " (one-way)"))
    return names


def check_roles_names_relations(objects):
    tables = with_role(objects, pyatspi.ROLE_TABLE)
    check("tables", [t.name for t in tables] ==
          ["Screen resolution", "Graphics Quality", "Input"],
          "names %s" % [t.name for t in tables])
    wanted = {
        "Screen resolution": (["Screen resolution"], [], ""),
        "Graphics Quality": (["Graphics Quality"], [], ""),
        "Input": (["Input"], ["Double-click an entry to change it."],
                  "Double-click an entry to change it."),
    }
    for table in tables:
        labels, hints, description = wanted.get(table.name, (None, None, None))
        got = (points_back(table, pyatspi.RELATION_LABELLED_BY, pyatspi.RELATION_LABEL_FOR),
               points_back(table, pyatspi.RELATION_DESCRIBED_BY,
                           pyatspi.RELATION_DESCRIPTION_FOR),
               table.description)
        check("relations of %s" % table.name, got == (labels, hints, description),
              "labelled by %s, described by %s, description %r" % got)

    # A screen reader names the ancestors it does not pass over, then the
    # table: a panel named like the table would be the name twice.  The
    # page tab is the page's own, said as the page turns.
    passed_over = (pyatspi.ROLE_FILLER, pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_PAGE_TAB)
    for table in tables:
        repeats, up = [], table.parent
        while up is not None and up.getRole() != pyatspi.ROLE_FRAME:
            if up.name == table.name and up.getRole() not in passed_over:
                repeats.append(up.getRoleName())
            up = up.parent
        check("%s named once on the way in" % table.name, not repeats,
              "ancestors of the same name: %s" % repeats)

    boxes = with_role(objects, pyatspi.ROLE_CHECK_BOX)
    check("check box", [(b.name, b.getState().contains(pyatspi.STATE_CHECKED))
                        for b in boxes] == [("Windowed", False)],
          "%s" % [b.name for b in boxes])

    buttons = [(b.name, "click" in action_names(b))
               for b in with_role(objects, pyatspi.ROLE_PUSH_BUTTON)]
    check("buttons", buttons == [("Cancel", True), ("OK", True)],
          "names and whether they click: %s" % buttons)

    tab_lists = with_role(objects, pyatspi.ROLE_PAGE_TAB_LIST)
    tabs = [[t.name for t in with_role(list(tab_list), pyatspi.ROLE_PAGE_TAB)]
            for tab_list in tab_lists]
    check("tabs", tabs == [["Graphics", "Input"]], "page tab lists %s" % tabs)

    pictures = with_role(objects, pyatspi.ROLE_ICON) + with_role(objects, pyatspi.ROLE_IMAGE)
    check("banner", [p.name for p in pictures] == [TITLE],
          "pictures named %s" % [p.name for p in pictures])
    unnamed = [o.getRoleName() for o in objects
               if o.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_ICON, pyatspi.ROLE_IMAGE)
               and not o.name]
    check("flat review", not unnamed, "unnamed labels and pictures: %s" % unnamed)


def action_names(accessible):
    action = accessible.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


# ---- Choosing and pressing OK ----------------------------------------------

def choose_last_row(table):
    """Selects the table's last row through the Selection interface, as a
    screen reader or switch access does."""
    grid = table.queryTable()
    row = grid.nRows - 1
    cell = grid.getAccessibleAt(row, 0)
    index = cell.getIndexInParent()
    selection = table.querySelection()
    accepted = selection.selectChild(index)
    check("Selection of %s" % table.name,
          accepted and selection.isChildSelected(index) and selection.nSelectedChildren == 1,
          "row %d (%s) selected: %s" % (row, cell.name, accepted))


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if check("Action of %s" % button.name, "click" in names, "actions %s" % names):
        action.doAction(names.index("click"))


# ---- The run ---------------------------------------------------------------

def drive(host):
    frame = wait_for(dialog_frame, lambda: host.poll() is None)
    if not check("dialog on the bus", frame is not None,
                 "a frame named %r among the desktop's applications" % TITLE):
        return
    objects = list(every_object(frame))
    check_roles_names_relations(objects)

    tables = {t.name: t for t in with_role(objects, pyatspi.ROLE_TABLE)}
    for name in ("Screen resolution", "Graphics Quality"):
        if name in tables:
            choose_last_row(tables[name])
    ok = [b for b in with_role(objects, pyatspi.ROLE_PUSH_BUTTON) if b.name == "OK"]
    if check("OK button", len(ok) == 1, "%d found" % len(ok)):
        press(ok[0])
        try:
            host.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            pass


def check_bus_launcher_ended():
    ended = end_bus_launcher()
    if ended:
        check("AT-SPI bus launcher ended", ended[1],
              "pid %d, which the session bus reports for org.a11y.Bus" % ended[0])


def check_host_calls(host, output):
    # The host's lists: 640 x 480, 800 x 600, 1024 x 768 (current 800 x
    # 600, not windowed) and Low, Medium, High (current Medium).  The last
    # rows, chosen through Selection, are what OK hands over.
    calls = [line[1:] for line in output.splitlines() if line.startswith("@")]
    setters = [c for c in calls if c.startswith("SetSelected")]
    check("Selection reaches the host: resolution",
          [c for c in setters if "Resolution" in c] == ["SetSelectedResolution 1024 768 0"],
          "host received %s" % setters)
    check("Selection reaches the host: quality level",
          [c for c in setters if "Quality" in c] == ["SetSelectedQualityLevel 2"],
          "host received %s" % setters)
    check("OK returns to the host", host.returncode == 0 and calls[-1:] == ["Result 1"],
          "exit status %s, last call %s" % (host.returncode, calls[-1:]))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check-atspi.py HOST")
    check("X server", hold_display(), "a connection to DISPLAY=%s" % os.environ.get("DISPLAY"))
    environment = dict(os.environ, GTK_MODULES="gail:atk-bridge")
    environment.pop("NO_AT_BRIDGE", None)
    # Files, not pipes: nobody reads the host's output until it has ended.
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        host = subprocess.Popen([sys.argv[1], TITLE], stdout=out, stderr=err, env=environment)
        try:
            drive(host)
        finally:
            if host.poll() is None:
                host.kill()
            host.wait()
            check_bus_launcher_ended()
        out.seek(0)
        err.seek(0)
        output, errors = out.read(), err.read()
    check_host_calls(host, output)
    # Under the sanitizers, a report fails the run like any other check.
    check("no sanitizer report", "Sanitizer:" not in errors and "runtime error:" not in errors,
          "in the host's standard error")
    if failures:
        print("%d checks failed; the host's output:\n%s\nits standard error:\n%s"
              % (len(failures), output, errors))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
