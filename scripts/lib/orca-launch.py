"""Starts the screen reader for scripts/orca-check with no speech server, and
writes every utterance to a log of its own, a line each, as it is spoken.

Under a virtual display with no sound device the speech server can hang the
reader; with none it still speaks into its logs. Its own debug log is
written in blocks, so a check reading it would hear late: the utterances go
to a line-flushed file instead, and the debug trace (kept for finding out
why something was not said) is opened line-buffered here too.

  /usr/bin/python3 orca-launch.py <speech log> <debug log>
"""

import logging
import sys

speech_log, debug_log = sys.argv[1], sys.argv[2]

from orca import debug, settings  # noqa: E402

# No such module: the reader finds no speech server and goes on without one,
# still logging every utterance.
settings.speechServerFactory = "no-speech-server"
settings.speechFactoryModules = []
# Keys pressed are not echoed: the check listens to what the program tells.
settings.enableKeyEcho = False

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(debug_log, "w", buffering=1, encoding="utf-8")


class OneLineEach(logging.Handler):
    """Each utterance on one line (an utterance may hold a line break)."""

    def __init__(self, path):
        super().__init__(logging.INFO)
        self.out = open(path, "w", buffering=1, encoding="utf-8")

    def emit(self, record):
        self.out.write(record.getMessage().replace("\r", " ").replace("\n", " ") + "\n")


# The reader's own "speech" log, which every utterance goes through.
logging.getLogger("speech").addHandler(OneLineEach(speech_log))

# The reader refuses to start while any process of this user is named as it
# is, on any display, and names itself so: sessions side by side (other
# checks, a person's own desktop) would each stop the next. This one goes by
# a name of its own and starts beside any other.
sys.argv = ["/usr/bin/orca"]
main = {"__name__": "orca_launched", "__file__": "/usr/bin/orca"}
with open("/usr/bin/orca", encoding="utf-8") as source:
    exec(compile(source.read(), "/usr/bin/orca", "exec"), main)
named = main["setProcessName"]
main["setProcessName"] = lambda _name: named("orca-check")
main["otherOrcas"] = lambda: []
sys.exit(main["main"]())
