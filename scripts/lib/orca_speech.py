"""What the screen reader says, read from the speech log scripts/lib/orca-launch.py
writes (one "SPEECH OUTPUT: '…'" line per utterance), and keys pressed as a
person presses them (xdotool sends them to the window that has the keyboard)."""

import re
import subprocess
import time

UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?: ?\{.*\})?$")


class Speech:
    """Every utterance so far, and a mark: what was said before it belongs to
    earlier steps and is not looked at again. Within a step, what its checks
    look at may begin later (heed), after the keys that only lead there."""

    def __init__(self, path):
        self.path = path
        self.heard = []
        self.mark = 0  # where the step began
        self.heeded = 0  # where what a step checks begins: at its start, or later
        self._offset = 0

    def _read(self):
        try:
            with open(self.path, "rb") as log:
                log.seek(self._offset)
                data = log.read()
        except FileNotFoundError:
            return
        end = data.rfind(b"\n") + 1  # a line still being written waits for its end
        self._offset += end
        for line in data[:end].decode("utf-8", "replace").splitlines():
            m = UTTERANCE.search(line)
            if m:
                self.heard.append(m.group(1))

    def since_mark(self):
        self._read()
        return self.heard[self.mark:]

    def step(self):
        self._read()
        self.mark = self.heeded = len(self.heard)

    def heed(self):
        self._read()
        self.heeded = len(self.heard)

    def wait_for(self, pattern, timeout=10.0):
        """The first utterance heeded in this step that the pattern finds, or
        None once the timeout has passed without one."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            self._read()
            for text in self.heard[self.heeded:]:
                if rx.search(text):
                    return text
            if time.monotonic() > deadline:
                return None
            time.sleep(0.05)

    def wait_for_more(self, count, timeout):
        """Waits until more than `count` utterances were said in this step."""
        deadline = time.monotonic() + timeout
        while len(self.since_mark()) <= count and time.monotonic() < deadline:
            time.sleep(0.05)

    def settle(self, quiet=0.6, timeout=6.0):
        """Waits until nothing new has been said for `quiet` seconds (or the
        timeout has passed): the reader has finished with the last key."""
        deadline = time.monotonic() + timeout
        count = -1
        last_change = time.monotonic()
        while time.monotonic() < deadline:
            n = len(self.since_mark())
            if n != count:
                count, last_change = n, time.monotonic()
            elif time.monotonic() - last_change >= quiet:
                return
            time.sleep(0.05)


def keys(*names, pause=0.12):
    """Presses each key (xdotool's names: "Down", "alt+Right", "Return")."""
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=10)
        time.sleep(pause)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True, timeout=30)
