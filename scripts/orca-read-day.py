"""A day's work on the demo farm by keys alone, checked against what the
screen reader says at each step: which day is shown, who is planned where in
each third, a task planned onto an empty third, a worker closed out with a
partial day (the remainder heard before it is recorded, the result after),
another day and a date gone to, and the week's area report. Run by
scripts/orca-check, which gives ORCA_SPEECH_LOG.

Every step is checked on its own and every failure told, with what was said
in that step; with --report it prints what was said at every step and fails
on nothing."""

import datetime
import os
import re
import sys
import time

from orca_speech import Speech, keys, type_text

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPORT = "--report" in sys.argv[1:]
WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September",
          "October", "November", "December"]
THIRDS = ["Start → tea", "Tea → lunch", "Lunch → end"]
# A block as said: a name, then its hours ("Road grading 8 h").
BLOCK = r"\w \d+(?:[.,]\d+)? h\b"


def demo_roster():
    """The demo farm's workers in roster order, as its seed names them."""
    with open(os.path.join(ROOT, "src/demo/demo_seed.h"), encoding="utf-8") as header:
        text = header.read()
    names = re.search(r"demoWorkerNames\{(.*?)\};", text, re.S)
    return re.findall(r'"([^"]+)"', names.group(1)) if names else []


def said_date(day):
    """A date as a person hears it: "Mon 4 Jan", "Monday, 4 January", "Monday January 4"."""
    wd, mon = WEEKDAYS[day.weekday()], MONTHS[day.month - 1]
    weekday = r"%s(?:%s)?,?" % (wd[:3], wd[3:])
    month = r"%s(?:%s)?" % (mon[:3], mon[3:])
    number = r"%d(?:st|nd|rd|th)?" % day.day
    return r"\b%s (?:%s %s|%s %s)\b" % (weekday, number, month, month, number)


class Day:
    def __init__(self, speech):
        self.speech = speech
        self.failed = 0

    def step(self, name, action, checks, fresh=True):
        """Runs the step's keys, then each check: a description and a pattern
        that one of the step's utterances (from where it heeds) must match. A
        check not heard yet is waited for a while: the reader may still be
        speaking. `fresh`: what was said before belongs to earlier steps."""
        began = time.monotonic()
        if fresh:
            self.speech.step()
        problems = action() or []
        for description, pattern in checks:
            if self.speech.wait_for(pattern, timeout=1.0) is None:
                problems.append("not heard: %s (/%s/)" % (description, pattern))
        self.speech.settle(quiet=0.5, timeout=5)
        heard = self.speech.since_mark()
        if problems:
            self.failed += 1
        took = " (%.1f s)" % (time.monotonic() - began)
        if REPORT or problems:
            print("%s %s%s" % ("FAIL" if problems else "ok  ", name, took))
            for problem in problems:
                print("       " + problem)
            for text in heard:
                print("       said: " + text)
            if not heard:
                print("       said nothing")
        else:
            print("ok   " + name + took)
        sys.stdout.flush()

    def press(self, *names):
        """Presses keys; each waits until the reader has answered it."""
        for name in names:
            count = len(self.speech.since_mark())
            keys(name)
            self._answered(count)

    def type(self, text):
        count = len(self.speech.since_mark())
        type_text(text)
        self._answered(count)

    def _answered(self, count, timeout=1.0):
        # Something new said, then a moment of quiet; a key the reader says
        # nothing to costs the timeout.
        self.speech.wait_for_more(count, timeout)
        self.speech.settle(quiet=0.3, timeout=3)

    def press_until(self, key, pattern, most):
        """Presses the key until the reader says something the pattern finds,
        at most `most` times; a problem when it never does."""
        rx = re.compile(pattern)
        for _ in range(most):
            count = len(self.speech.since_mark())
            self.press(key)
            if any(rx.search(text) for text in self.speech.since_mark()[count:]):
                return []
        return ["not reached: /%s/ said after %s pressed %d times" % (pattern, key, most)]


def main():
    speech = Speech(os.environ["ORCA_SPEECH_LOG"])
    today = datetime.date.today()
    if today.weekday() >= 5:
        # The demo farm plans and closes working days only.
        print("orca-read-day: skipped, the demo farm has no plan on a weekend day")
        return 77
    roster = demo_roster()
    if len(roster) < 3:
        print("orca-read-day: the demo roster in src/demo/demo_seed.h was not found")
        return 2
    first, second, third = roster[0], roster[1], roster[2]
    first_name = third.split(" ")[0]
    tomorrow = today + datetime.timedelta(days=1)
    week_ago = today - datetime.timedelta(days=7)
    monday = today - datetime.timedelta(days=today.weekday())
    sunday = monday + datetime.timedelta(days=6)

    if speech.wait_for(r"Screen reader on", timeout=40) is None:
        print("orca-read-day: the screen reader never started")
        return 1
    day = Day(speech)
    began = time.monotonic()

    # The program was there first: the reader tells the window and the focus.
    def start():
        speech.wait_for(r"Planning board", timeout=15)
        speech.settle(quiet=0.5)

    day.step("start: the board, its day and the first row", start, [
        ("the board", r"Planning board"),
        ("today's date", said_date(today)),
        ("the first worker", re.escape(first)),
        ("the first third", re.escape(THIRDS[0])),
    ], fresh=False)
    day.step("Down: the second worker's row", lambda: day.press("Down"), [
        ("the second worker's name on the row change", re.escape(second)),
        ("the block in the first third", BLOCK),
    ])
    day.step("Down: the third worker's row", lambda: day.press("Down"), [
        ("the third worker's name on the row change", re.escape(third)),
        ("the block in the first third", BLOCK),
    ])
    for n in (1, 2):
        day.step("Right: the third worker's %s third" % ["", "second", "last"][n], lambda: day.press("Right"), [
            ("the third's name and times", re.escape(THIRDS[n]) + r".*\d\d:\d\d"),
            ("the block there", BLOCK),
        ])

    # Tomorrow nothing is planned: a task goes onto the third worker's first third.
    day.step("Alt+Right, Home: the next day, the row's first third", lambda: day.press("alt+Right", "Home"), [
        ("the day now shown", said_date(tomorrow)),
        ("the empty first third", r"(?i)nothing planned|empty"),
    ])
    day.step("Return: the task picker on the empty third", lambda: day.press("Return"), [
        ("a field to type the task into", r"(?i)\btext\b|task"),
    ])
    day.step("type 'thinn': the match", lambda: day.type("thinn"), [
        ("the task that matches", r"Thinning"),
    ])
    day.step("Return: the task planned", lambda: day.press("Return"), [
        ("the task planned on the cell", r"Thinning.*\d+(?:[.,]\d+)? h|planned.*Thinning"),
        ("whose row it is", re.escape(third)),
    ])

    # A date gone to by typing it, and back to today the same way.
    def go_to(date):
        problems = []
        keys("ctrl+g")
        if speech.wait_for(r"Go to date", timeout=5) is None:
            problems.append("not heard: the date dialog opening (/Go to date/)")
        day.type(date.isoformat())
        speech.heed()  # what the dialog says of the typing is not the answer
        day.press("Return")
        return problems

    day.step("Ctrl+G, a week ago: that day shown", lambda: go_to(week_ago), [
        ("the day gone to", said_date(week_ago)),
        ("the row the cursor is on", re.escape(third)),
    ])
    day.step("Ctrl+G, today: back to today", lambda: go_to(today), [
        ("today's date", said_date(today)),
    ])

    # The third worker's close-out: on site for part of the day, a line's
    # hours cut, the rest of the day heard as remainder before recording.
    def open_close_out():
        # Each row's close-out button follows the board in row order: the
        # third one, or the first that names the worker.
        seen = 0
        for _ in range(12):
            count = len(speech.since_mark())
            day.press("Tab")
            said = [text for text in speech.since_mark()[count:] if re.match(r"Close out", text)]
            seen += bool(said)
            if seen == 3 or any(first_name in text for text in said):
                speech.heed()
                day.press("space")
                return []
        return ["not reached: the third row's close-out after Tab pressed 12 times"]

    day.step("Tab to the third row's close-out, Space: the editor opens", open_close_out, [
        ("whose close-out it is", re.escape(first_name)),
    ])

    def partial_day():
        problems = day.press_until("Tab", r"Partial day", 8)
        speech.heed()
        day.press("space")
        return problems

    day.step("Tab to 'Partial day', Space", partial_day, [
        ("the kind chosen", r"(?i)\bselected|checked|pressed"),
    ])

    def on_site():
        problems = day.press_until("Tab", r"(?i)hours on site", 8)
        day.type("6")
        return problems

    day.step("Tab to 'On site', type 6", on_site, [])

    def cut_line():
        problems = day.press_until("Tab", r"(?i)\bhours (?:on \w|text)", 8)
        speech.heed()
        day.type("3")
        problems += day.press_until("Tab", r"Close out " + re.escape(first_name), 10)
        return problems

    # On site 07:00–13:00 is 5 h of thirds; 3 h on the line leaves 2 h.
    day.step("Tab to the line's hours, type 3, Tab to 'Close out'", cut_line, [
        ("the remainder before recording", r"\b2 h remainder"),
    ])
    day.step("Space: the close-out recorded", lambda: day.press("space"), [
        ("the result", r"(?i)closed|recorded"),
        ("whose", re.escape(first_name)),
    ])

    # The week's report, from the rail, for the area the close-out went to.
    def open_report():
        problems = day.press_until("shift+Tab", r"^Report\b", 24)
        speech.heed()
        day.press("space")
        return problems

    day.step("Shift+Tab to the rail's Report, Space: the week's report", open_report, [
        ("the report's title", r"Time by area"),
        ("the week shown", said_date(monday) + r".*" + said_date(sunday)),
    ])

    def report_area():
        problems = day.press_until("Tab", r"(?i)tree", 10)
        problems += day.press_until("Down", r"Infrastructure", 12)
        speech.heed()
        day.press("Return")
        return problems

    day.step("Tab to the areas, Down to Infrastructure, Return", report_area, [
        ("the report now of that area, with its hours",
         r"Tasks in Infrastructure|Infrastructure.*\d+(?:[.,]\d+)? h\b|\d+(?:[.,]\d+)? h\b.*Infrastructure"),
    ])

    def report_table():
        problems = day.press_until("Tab", r"(?i)table|Road grading", 10)
        day.press("Down", "Down")
        return problems

    day.step("Tab to the report's tables, Down: the hours by task", report_table, [
        ("the task worked", r"Road grading"),
        ("its hours", r"Road grading.*\d|\d+(?:[.,]\d+)? h\b|^\d+(?:[.,]\d+)?\.?$"),
    ])

    print("orca-read-day: %.0f s of steps" % (time.monotonic() - began))
    if REPORT:
        print("orca-read-day: %d of the steps would fail" % day.failed)
        return 0
    if day.failed:
        print("orca-read-day: %d steps failed" % day.failed)
        return 1
    print("orca-read-day: ok")
    return 0


sys.exit(main())
