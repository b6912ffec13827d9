"""Drives two running harrowtally programs as two people at two devices do,
with the keyboard only, and reads both through the accessibility bus: each
device is named and joins its sync folder in Settings & data (the second
once the first's file is there, dropping its own demo farm by answering the
question with Enter), each plans something on the board, and both must then show both changes.
Run by scripts/sync-two-programs.

    sync-two-programs.py <pid 1> <folder 1> <pid 2> <folder 2> <timeout s>
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from keyed_program import (Program, back_to_board, change_both, join_folder, listen, open_settings,  # noqa: E402
                           wait_footer, wait_for_events, wait_rows)


def main():
    pid1, folder1, pid2, folder2, timeout = sys.argv[1:6]
    seconds = float(timeout)
    office = Program("Office PC", int(pid1), folder1)
    packshed = Program("Packshed", int(pid2), folder2)
    for program in (office, packshed):
        program.attach(60)
        program.board(60)
    listen()

    # The office holds the farm (the demo, here); it joins the folder first.
    open_settings(office)
    join_folder(office, "Office PC")
    back_to_board(office)

    # The packshed's laptop, fresh with its own demo, joins that farm once
    # the office's file is in its folder: it is asked whether to drop its
    # demo, and Enter joins the folder's farm alone.
    print("Packshed: the office's file %s arrived" % wait_for_events(packshed.folder, seconds))
    open_settings(packshed)
    join_folder(packshed, "Packshed", question="Join the farm in this folder?")

    # The office's farm reaches the packshed through the two folders.
    back_to_board(packshed)
    first = wait_rows([office, packshed], lambda rows: len(rows) == 12, "the farm never reached the packshed",
                      seconds)
    print("both boards have %d rows" % len(first[0]))
    # The office clears a block and the packshed plans a worker.
    change_both(office, packshed, first[0], "Packing", seconds)
    # And each footer's mark tells that the other device made the last change.
    for program, other in ((office, packshed), (packshed, office)):
        wait_footer(program, "Synced with 1 device \u00b7 last change from %s at " % other.label, seconds)


main()
