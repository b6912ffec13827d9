"""Driving a running harrowtally program as a person does, with the keyboard
only (xdotool), and reading it through the accessibility bus: for the checks
that run built programs over a sync folder (scripts/sync-two-programs,
scripts/sync-copied-folder)."""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi_walk import find, role

APP = "harrowtally"
DEBUG = bool(os.environ.get("HT_SYNC_DEBUG"))
# Failures are told under the name of the check that runs.
CHECK = os.path.splitext(os.path.basename(sys.argv[0]))[0]
BOARD = "Planning board"


def fail(message):
    print("%s: %s" % (CHECK, message), file=sys.stderr)
    sys.exit(1)


def pump(seconds):
    """Lets the bus deliver its events for a while."""
    context = GLib.MainContext.default()
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if not context.iteration(False):
            time.sleep(0.02)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=False, timeout=20, capture_output=True, text=True)


class Program:
    """One running program: its window takes the keyboard before each key."""

    focused = []  # (pid, role name, name) of every focus event, both programs

    def __init__(self, label, pid, folder):
        self.label = label
        self.pid = pid
        self.folder = folder
        self.app = None
        self.window = None

    def attach(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for app in pyatspi.Registry.getDesktop(0):
                try:
                    if app is not None and app.name == APP and app.get_process_id() == self.pid:
                        self.app = app
                except Exception:
                    continue
            if self.app is not None:
                found = xdotool("search", "--all", "--onlyvisible", "--pid", str(self.pid), "--name", "^harrowtally$")
                if found.stdout.split():
                    self.window = found.stdout.split()[0]
                    return
            pump(0.3)
        fail("%s never appeared on the accessibility bus with a window" % self.label)

    def take_keyboard(self):
        # No window manager gives a window the keyboard here: xdotool gives it
        # the main window when it is elsewhere; a dialog the program opened
        # keeps it, as it has it from the program.
        focused = xdotool("getwindowfocus").stdout.strip()
        if focused and xdotool("getwindowpid", focused).stdout.strip() == str(self.pid):
            return
        xdotool("windowraise", self.window)
        xdotool("windowfocus", "--sync", self.window)
        pump(0.2)

    def key(self, *keys):
        self.take_keyboard()
        for name in keys:
            if DEBUG:
                print("key: %s" % name, file=sys.stderr)
            xdotool("key", "--clearmodifiers", name)
            pump(0.15)

    def type(self, text):
        self.take_keyboard()
        if DEBUG:
            print("type: %r" % text, file=sys.stderr)
        xdotool("type", "--delay", "30", text)
        pump(0.3)

    def last_focus(self):
        mine = [f for f in Program.focused if f[0] == self.pid]
        return mine[-1][1:] if mine else None

    def tab_to(self, name, role_name=None, limit=90):
        """Tab until the focus lands on the named control, as a person listening
        to a screen reader goes through a window."""
        self.take_keyboard()
        for _ in range(limit):
            now = self.last_focus()
            if now and now[1] == name and (role_name is None or now[0] == role_name):
                return
            xdotool("key", "Tab")
            pump(0.15)
        if DEBUG:
            focused = xdotool("getwindowfocus").stdout.strip()
            print("pid %d window %s; X focus %s of pid %s; windows %r; seen %r" % (
                self.pid, self.window, focused, xdotool("getwindowpid", focused).stdout.strip(),
                xdotool("search", "--pid", str(self.pid)).stdout.split(), Program.focused[-5:]), file=sys.stderr)
        fail("%s: Tab never reached %r (last: %r)" % (self.label, name, self.last_focus()))

    def wait_focus(self, predicate, what, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            now = self.last_focus()
            if now and predicate(now):
                return now
            pump(0.1)
        fail("%s: %s (last focus: %r)" % (self.label, what, self.last_focus()))

    def board(self, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            board = find(self.app, lambda n: role(n) == pyatspi.ROLE_TABLE and n.name == BOARD)
            if board is not None:
                return board
            pump(0.3)
        fail("%s: no table named %r" % (self.label, BOARD))

    def rows(self):
        """The board's rows as a screen reader reads them: each worker's row
        name (name, day, hours) with the blocks of its thirds."""
        try:
            board = self.board()
            rows = []
            for i in range(board.childCount):
                row = board[i]
                if role(row) != pyatspi.ROLE_TABLE_ROW:
                    continue
                blocks = []
                for c in range(row.childCount):
                    cell = row[c]
                    if role(cell) == pyatspi.ROLE_TABLE_CELL:
                        blocks.extend(cell[k].name for k in range(cell.childCount)
                                      if role(cell[k]) == pyatspi.ROLE_LIST_ITEM)
                rows.append((row.name, tuple(blocks)))
            return rows
        except Exception:  # rebuilt while being read: read again
            return None

    def dialog(self, title):
        return find(self.app, lambda n: role(n) in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER)
                    and n.name == title, limit=50)

    def text_of(self, name):
        node = find(self.app, lambda n: n.name == name and role(n) != pyatspi.ROLE_FRAME)
        if node is None:
            return None
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return node.description


def dump(node, depth=0):
    """Prints an object's tree, for HT_SYNC_DEBUG."""
    if node is None or depth > 12:
        return
    try:
        text = ""
        try:
            t = node.queryText()
            text = t.getText(0, t.characterCount)
        except NotImplementedError:
            pass
        print("%s%s %r %r" % ("  " * depth, node.getRoleName(), node.name, text), file=sys.stderr)
        for i in range(min(node.childCount, 40)):
            dump(node[i], depth + 1)
    except Exception:
        pass


def on_focus(event):
    try:
        if event.detail1 == 1:
            source = event.source
            Program.focused.append((source.get_process_id(), source.getRoleName(), source.name))
            if DEBUG:
                print("focus: %r" % (Program.focused[-1],), file=sys.stderr)
    except Exception:
        pass


def open_settings(program):
    program.tab_to("Workers", "radio button")
    program.key("space")
    program.tab_to("Settings & data")
    program.key("space")


def join_folder(program, device_name, question=None):
    """Names the device and picks its folder in the file dialog, by keys;
    a question the choice brings up (its title given) is answered with Enter."""
    program.tab_to("Name of this device")
    program.key("ctrl+a")
    program.type(device_name)
    program.tab_to("Choose folder…", "push button")
    program.key("space")
    # The dialog opens on the home folder with its name field focused; the
    # folder's path is typed there and Enter takes it.
    program.wait_focus(lambda f: f[0] == "text", "the folder dialog's name field never took the keyboard")
    program.type(program.folder)
    # The first Enter may only close the field's completion list.
    for _ in range(3):
        if program.dialog("Sync folder") is None:
            break
        program.key("Return")
        pump(0.7)
    if question is not None:
        deadline = time.monotonic() + 15
        while program.dialog(question) is None:
            if time.monotonic() > deadline:
                fail("%s: the question %r never came up" % (program.label, question))
            pump(0.3)
        program.wait_focus(lambda f: f[1] == "Join with the folder's farm",
                           "the question's default answer never took the keyboard")
        program.key("Return")
        print("%s: answered %r with Enter" % (program.label, question))
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        status = program.text_of("Sync status") or ""
        if status and not status.startswith("No folder"):
            print("%s: %s" % (program.label, status))
            return
        pump(0.3)
    if DEBUG:
        dump(program.dialog("Sync folder"))
    fail("%s: the card never said it syncs (%r)" % (program.label, program.text_of("Sync status")))


def wait_for_events(folder, seconds):
    """Waits until a file in the folder holds an event line: another device's
    farm has arrived through the sync tool."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for name in os.listdir(folder):
            if name.endswith(".jsonl") and not name.startswith("."):
                with open(os.path.join(folder, name), "rb") as f:
                    if any(b'"device_id"' in line and b'"_meta"' not in line for line in f):
                        return name
        pump(0.3)
    fail("nothing reached %s" % folder)


def back_to_board(program):
    program.tab_to("Planning", "radio button")
    program.key("space")
    program.board()
    pump(0.5)


def wait_rows(programs, predicate, what, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        seen = [p.rows() for p in programs]
        if all(rows is not None and predicate(rows) for rows in seen):
            return seen
        pump(0.3)
    for p in programs:
        print("%s rows: %r" % (p.label, p.rows()), file=sys.stderr)
    fail(what)


def row_of(rows, worker):
    for name, blocks in rows:
        if name.startswith(worker + ","):
            return name, blocks
    return None


def listen():
    """Hears every focus event from now on. Called once the programs are on
    the bus with their boards up: a listener taken before may go unheard."""
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pump(0.5)


def wait_footer(program, start, seconds):
    """Waits until the footer's sync mark says something that begins with start."""
    deadline = time.monotonic() + seconds
    said = None
    while time.monotonic() < deadline:
        mark = find(program.app, lambda n: n.name == "Sync" and role(n) != pyatspi.ROLE_FRAME)
        said = mark.description if mark is not None else None
        if said and said.startswith(start):
            print("%s footer: %s" % (program.label, said))
            return said
        pump(0.3)
    fail("%s: the footer's sync mark says %r" % (program.label, said))


def workers_of(rows):
    """The board's workers in order, those with no block and those with blocks."""
    names = [name.split(",")[0] for name, _ in rows]
    unplanned = [name.split(",")[0] for name, blocks in rows if not blocks]
    planned = [name.split(",")[0] for name, blocks in rows if blocks]
    return names, unplanned, planned


def clear_first_block(program, workers, worker):
    """Clears the worker's first block: the cursor opens on the first cell,
    Down moves it, Space selects the block and Delete clears it. Gives the
    worker's row before and after."""
    before = row_of(program.rows(), worker)
    program.key(*(["Down"] * workers.index(worker)), "Home", "space", "Delete")
    after = wait_rows([program], lambda rows: row_of(rows, worker) != before,
                      "%s: Delete changed nothing" % program.label, 10)[0]
    print("%s: %s -> %s" % (program.label, before, row_of(after, worker)))
    return row_of(after, worker)


def plan_first_third(program, workers, worker, task):
    """Plans the worker's first third: Enter opens the picker on the cursor's
    cell, the task is typed and Enter takes it. Gives the worker's row after."""
    program.key(*(["Down"] * workers.index(worker)), "Home", "Return")
    program.wait_focus(lambda f: f[0] == "text", "the picker never took the keyboard")
    program.type(task)
    program.key("Return")
    after = wait_rows([program], lambda rows: (row_of(rows, worker) or ("", ()))[1],
                      "%s: the plan changed nothing" % program.label, 10)[0]
    print("%s: %s" % (program.label, row_of(after, worker)))
    return row_of(after, worker)


def change_both(office, other, rows, task, seconds):
    """From the board both show (rows), the office clears the first planned
    worker's first block and the other device plans the first unplanned
    worker with the task; both boards must then show both changes, alike.
    Gives the office's change: the worker it cleared and that worker's row."""
    workers, unplanned, planned = workers_of(rows)
    if not unplanned or not planned:
        fail("the day has no planned and unplanned workers to change: %r" % rows)
    cleared, added = planned[0], unplanned[0]
    office_change = clear_first_block(office, workers, cleared)
    other_change = plan_first_third(other, workers, added, task)
    seen = wait_rows([office, other],
                     lambda rows: row_of(rows, cleared) == office_change and row_of(rows, added) == other_change,
                     "the boards do not show both changes", seconds)
    if seen[0] != seen[1]:
        fail("the boards differ:\n  %r\n  %r" % (seen[0], seen[1]))
    print("%s: both boards show both changes" % CHECK)
    return cleared, office_change
