"""Drives the built program on a data folder that is then copied to a second
device, with the keyboard only, and reads both through the accessibility
bus. Run by scripts/sync-copied-folder, in two steps:

    sync-copied-folder.py first <pid> <folder>
        the office names itself, chooses its sync folder and plans a worker
    sync-copied-folder.py both <pid 1> <folder 1> <pid 2> <folder 2> <timeout s> <notice file>
        the office and the laptop that started on the copy each change the
        board; both boards must show both changes, and the laptop, alone,
        must tell that it took a new device id (its words go to the notice
        file); the laptop then puts the notice away with its button
    sync-copied-folder.py again <pid> <folder>
        the laptop, started again, tells nothing more
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from atspi_walk import find  # noqa: E402
from keyed_program import (Program, back_to_board, change_both, fail, join_folder, listen,  # noqa: E402
                           open_settings, plan_first_third, pump, wait_footer, wait_rows, workers_of)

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


def both(pid1, folder1, pid2, folder2, seconds, notice_file):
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
    change_both(office, laptop, start[0], "Weeding", seconds)
    # Each counts the other as the one other device: not itself under an
    # old id, not a file left behind.
    for program in (office, laptop):
        wait_footer(program, "Synced with 1 device \u00b7 last change from ", seconds)

    # The laptop tells, in one notice, that it took a new id; the office,
    # on its own data folder, tells nothing. The notice is read, then put
    # away with its button as a person does.
    told = {p.label: notices(p) for p in (office, laptop)}
    if told["Office PC"]:
        fail("the office, on its own data folder, tells of a new device id: %r" % told["Office PC"])
    if len(told["Laptop"]) != 1:
        fail("the laptop on the copy should tell once that it has a new device id: %r" % told["Laptop"])
    print("Laptop: %s" % told["Laptop"][0])
    # Found at the start, before the laptop wrote under the office's id.
    if "was copied" not in told["Laptop"][0]:
        fail("the laptop took a new id, but not for its copied data: %r" % told["Laptop"][0])
    with open(notice_file, "w") as f:
        f.write(told["Laptop"][0])
    laptop.tab_to("Got it", "push button")
    laptop.key("space")
    wait_until(lambda: not notices(laptop), "the laptop's notice stays after its button", 10)


def wait_until(predicate, what, seconds):
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            fail(what)
        pump(0.3)


def again(pid, folder):
    laptop = Program("Laptop", pid, folder)
    laptop.attach(60)
    laptop.board(60)
    # The farm is read (the notice comes with the read), and a while more.
    wait_rows([laptop], lambda rows: len(rows) > 0, "the laptop's board is empty", 10)
    pump(1)
    told = notices(laptop)
    if told:
        fail("the laptop, started again, tells again of a new device id: %r" % told)


def main():
    if sys.argv[1:2] == ["first"] and len(sys.argv) == 4:
        first(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1:2] == ["again"] and len(sys.argv) == 4:
        again(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1:2] == ["both"] and len(sys.argv) == 8:
        both(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5], float(sys.argv[6]), sys.argv[7])
    else:
        fail("usage: sync-copied-folder.py first|again <pid> <folder> | "
             "both <pid 1> <folder 1> <pid 2> <folder 2> <s> <notice file>")


main()
