"""Drives the built program on a data folder that is then copied to a second
device, with the keyboard only, and reads both through the accessibility
bus. Run by scripts/sync-copied-folder, in three steps:

    sync-copied-folder.py first <pid> <folder>
        the office names itself, chooses its sync folder and plans a worker
    sync-copied-folder.py both <pid 1> <folder 1> <pid 2> <folder 2> <timeout s> <notice file> <change file>
        the office and the laptop that started on the copy each change the
        board; both boards must show both changes, and the laptop, alone,
        must tell that it took a new device id (its words go to the notice
        file); the laptop then puts the notice away with its button. The
        office's change (the worker and its row) goes to the change file
    sync-copied-folder.py restored <pid 1> <folder 1> <pid 2> <folder 2> <timeout s> <notice file> <change file>
        the office, started on an older backup of its data folder, tells
        once that it was put back (its words go to the notice file), shows
        the change it made after the backup (from the change file) and
        plans a worker, which the laptop's board must show; it puts the
        notice away with its button. The laptop, started again, tells
        nothing more
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from atspi_walk import find  # noqa: E402
from keyed_program import (Program, back_to_board, change_both, fail, join_folder, listen,  # noqa: E402
                           open_settings, plan_first_third, pump, row_of, wait_footer, wait_rows, workers_of)

# What every notice of a new device id ends with, whatever its reason.
NOTICE = "Nothing was lost"


def first(pid, folder):
    office = Program("Office PC", pid, folder)
    office.attach(60)
    office.board(60)
    listen()
    open_settings(office)
    join_folder(office, "Office PC")
    back_to_board(office)
    rows = wait_rows([office], lambda rows: len(rows) > 0, "the office's board is empty", 10)[0]
    workers, unplanned, _ = workers_of(rows)
    if len(unplanned) < 2:
        fail("the day has fewer than two unplanned workers to plan: %r" % rows)
    plan_first_third(office, workers, unplanned[0], "Packing")


def notices(program):
    """The texts on the program's screen (names, descriptions, text) of a
    notice that the device has a new id."""
    found = []

    def telling(node):
        texts = [node.name or "", node.description or ""]
        try:
            text = node.queryText()
            texts.append(text.getText(0, text.characterCount))
        except NotImplementedError:
            pass
        for said in texts:
            if NOTICE in said and said not in found:
                found.append(said)
        return False

    find(program.app, telling)
    return found


def both(pid1, folder1, pid2, folder2, seconds, notice_file, change_file):
    office = Program("Office PC", pid1, folder1)
    laptop = Program("Laptop", pid2, folder2)
    for program in (office, laptop):
        program.attach(60)
        program.board(60)
    listen()

    start = wait_rows([office, laptop], lambda rows: len(rows) > 0, "the boards are empty", 10)
    if start[0] != start[1]:
        fail("the copy started on another farm:\n  %r\n  %r" % (start[0], start[1]))
    # Both change the board after the copy, where both logs end on the same
    # number of the same device.
    cleared, row = change_both(office, laptop, start[0], "Weeding", seconds)
    with open(change_file, "w") as f:
        json.dump({"worker": cleared, "row": row}, f)
    # Each counts the other as the one other device: not itself under an
    # old id, not a file left behind.
    for program in (office, laptop):
        wait_footer(program, "Synced with 1 device \u00b7 last change from ", seconds)

    # The laptop tells, in one notice, that it took a new id; the office,
    # on its own data folder, tells nothing. The notice is read, then put
    # away with its button as a person does.
    # Found at the start, before the laptop wrote under the office's id.
    told_once(laptop, office, "was copied", "on the copy", "on its own data folder", notice_file)
    dismiss(laptop)


def told_once(teller, other, reason, where, other_where, notice_file):
    """Checks that teller, and not other, tells in one notice of a new id for reason; keeps the notice."""
    said = notices(other)
    if said:
        fail("the %s, %s, tells of a new device id: %r" % (other.label, other_where, said))
    told = notices(teller)
    if len(told) != 1:
        fail("the %s %s should tell once that it has a new device id: %r" % (teller.label, where, told))
    print("%s: %s" % (teller.label, told[0]))
    if reason not in told[0]:
        fail("the %s took a new id, but not for its data %s: %r" % (teller.label, where, told[0]))
    with open(notice_file, "w") as f:
        f.write(told[0])


def dismiss(program):
    program.tab_to("Got it", "push button")
    program.key("space")
    wait_until(lambda: not notices(program), "the %s's notice stays after its button" % program.label, 10)


def wait_until(predicate, what, seconds):
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            fail(what)
        pump(0.3)


def restored(pid1, folder1, pid2, folder2, seconds, notice_file, change_file):
    office = Program("Office PC", pid1, folder1)
    laptop = Program("Laptop", pid2, folder2)
    for program in (office, laptop):
        program.attach(60)
        program.board(60)
    listen()
    with open(change_file) as f:
        change = json.load(f)
    worker, row = change["worker"], (change["row"][0], tuple(change["row"][1]))

    # The office's change after the backup comes back from its old file in
    # the folder, which it now reads as another device's.
    rows = wait_rows([office, laptop], lambda rows: len(rows) > 0, "the boards are empty", 10)
    rows = wait_rows([office], lambda rows: row_of(rows, worker) == row,
                     "the office on its backup does not show its change made after it: %s %r" % (worker, row),
                     seconds)[0]
    # The farm is read (a notice comes with the read), and a while more.
    pump(1)
    told_once(office, laptop, "put back", "on its backup", "started again", notice_file)

    # A change under its new id reaches the laptop.
    workers, unplanned, _ = workers_of(rows)
    if not unplanned:
        fail("the day has no unplanned worker left to plan: %r" % rows)
    planned = plan_first_third(office, workers, unplanned[0], "Packing")
    seen = wait_rows([office, laptop], lambda rows: row_of(rows, unplanned[0]) == planned,
                     "the office's change on its new id never reached the laptop", seconds)
    if seen[0] != seen[1]:
        fail("the boards differ:\n  %r\n  %r" % (seen[0], seen[1]))
    # Still one other device each: neither the office's file under its old
    # id nor the laptop's own old id counts as a device of its own.
    for program in (office, laptop):
        wait_footer(program, "Synced with 1 device \u00b7 last change from ", seconds)
    dismiss(office)


def main():
    if sys.argv[1:2] == ["first"] and len(sys.argv) == 4:
        first(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1:2] in (["both"], ["restored"]) and len(sys.argv) == 9:
        step = both if sys.argv[1] == "both" else restored
        step(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5], float(sys.argv[6]), sys.argv[7],
             sys.argv[8])
    else:
        fail("usage: sync-copied-folder.py first <pid> <folder> | "
             "both|restored <pid 1> <folder 1> <pid 2> <folder 2> <s> <notice file> <change file>")


main()
