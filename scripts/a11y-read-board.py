"""Reads the running harrowtally's Planning board over AT-SPI, as a screen
reader would, follows its keyboard cursor, and follows the keyboard into a
row's close-out. Run by scripts/a11y-check."""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from atspi_walk import find, role  # noqa: E402

APP = "harrowtally"


def fail(message):
    print("a11y-read-board: " + message, file=sys.stderr)
    sys.exit(1)


def find_app(seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP:
                return app
        time.sleep(0.2)
    fail("the program never appeared on the accessibility bus")


def main():
    app = find_app(40)
    board = None
    deadline = time.monotonic() + 30
    while board is None and time.monotonic() < deadline:
        board = find(app, lambda n: role(n) == pyatspi.ROLE_TABLE and n.name == "Planning board")
        if board is None:
            time.sleep(0.3)
    if board is None:
        fail("no table named 'Planning board'")

    rows = [board[i] for i in range(board.childCount) if role(board[i]) == pyatspi.ROLE_TABLE_ROW]
    if not rows:
        fail("the board has no rows")
    print("board: %d rows" % len(rows))
    # Row by row, as a screen reader reads the day: each row names its worker.
    for row in rows:
        print("  row: %s" % row.name)
        thirds = [row[c] for c in range(row.childCount) if role(row[c]) == pyatspi.ROLE_TABLE_CELL]
        if not row.name or len(thirds) != 3:
            fail("a row does not read as a named worker over three thirds: %r" % row.name)

    # A worker's row and one of its blocks: the first row that has one.
    block = None
    for row in rows:
        for c in range(row.childCount):
            cell = row[c]
            if role(cell) != pyatspi.ROLE_TABLE_CELL:
                continue
            for k in range(cell.childCount):
                if role(cell[k]) == pyatspi.ROLE_LIST_ITEM:
                    block = (row, cell, cell[k])
                    break
            if block:
                break
        if block:
            break
    if block is None:
        fail("no row of the board has a block")
    row, cell, item = block
    print("row: %s" % row.name)
    print("cell: %s (%s)" % (cell.name, cell.description))
    print("block: %s (%s)" % (item.name, item.description))
    if ", " not in row.name or not row.name.endswith(" h"):
        fail("the row's name is not 'name, day, total': %r" % row.name)
    if not item.name or " h" not in item.description:
        fail("the block does not tell its path and hours: %r %r" % (item.name, item.description))

    # The cursor: the board takes the keyboard, a key moves the cursor, and
    # the focus event names the new cell.
    focused = []

    def on_focus(event):
        source = event.source
        try:
            if event.detail1 == 1 and role(source) == pyatspi.ROLE_TABLE_CELL:
                focused.append((source.parent.name, source.name))
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    loop = GLib.MainLoop()
    steps = []

    def grab():
        # No window manager gives the window the keyboard: xdotool does.
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^harrowtally$",
                        "windowfocus", "--sync"], check=False, timeout=10)
        board.queryComponent().grabFocus()
        return False

    def press():
        steps.append(len(focused))
        subprocess.run(["xdotool", "key", "Down"], check=False, timeout=10)
        return False

    def check():
        if steps and len(focused) > steps[0]:
            loop.quit()
            return False
        return True

    GLib.timeout_add(300, grab)
    GLib.timeout_add(1500, press)
    GLib.timeout_add(100, check)
    GLib.timeout_add(15000, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    after = focused[steps[0]:] if steps else []
    if not after:
        fail("no focus event followed the key press (before it: %r)" % focused)
    print("focus after Down: %s / %s" % after[-1])
    follow_close_out(app)
    print("a11y-read-board: ok")


def follow_close_out(app):
    """Opens a row's close-out with its button's action, as a screen reader's
    activate does, then walks into the editor with Tab: each focus event must
    name the control it lands on."""
    button = find(app, lambda n: role(n) == pyatspi.ROLE_PUSH_BUTTON and n.name.startswith("Close out"))
    if button is None:
        fail("no 'Close out' button on the board")
    print("button: %s" % button.name)
    focused = []

    def on_focus(event):
        try:
            if event.detail1 == 1:
                focused.append((role(event.source), event.source.getRoleName(), event.source.name))
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    loop = GLib.MainLoop()

    def activate():
        button.queryAction().doAction(0)
        return False

    def tab():
        subprocess.run(["xdotool", "key", "Tab"], check=False, timeout=10)
        return False

    for at in (1500, 1900, 2300, 2700):
        GLib.timeout_add(at, tab)
    GLib.timeout_add(300, activate)
    GLib.timeout_add(3500, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    for _, kind, name in focused:
        print("close-out focus: %s %r" % (kind, name))
    kinds = [name for r, _, name in focused if r == pyatspi.ROLE_RADIO_BUTTON]
    if not kinds:
        fail("Tab did not reach the close-out's kinds of day: %r" % focused)
    if any(not name for _, _, name in focused):
        fail("a control of the close-out has no name: %r" % focused)


main()
