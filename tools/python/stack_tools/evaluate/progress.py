"""The progress bar of a sweep, on standard error: runs done of the runs to
do, how many failed their criteria, the time so far and the time still to
go at the pace so far. On a terminal it is one line redrawn in place; in a
log, a plain line at each tenth of the way."""
import sys
import time

WIDTH = 30


def clock(seconds):
    seconds = int(round(seconds))
    hours, rest = divmod(seconds, 3600)
    return ("%d:%02d:%02d" % (hours, rest // 60, rest % 60)) if hours else ("%d:%02d" % (rest // 60, rest % 60))


class Progress:
    def __init__(self, total, stream=None, now=time.monotonic):
        self.total = total
        self.done = 0
        self.failed = 0
        self.stream = stream or sys.stderr
        self.tty = hasattr(self.stream, "isatty") and self.stream.isatty()
        self.now = now
        self.started = now()
        self.last_tenth = -1

    def line(self):
        elapsed = self.now() - self.started
        share = self.done / self.total if self.total else 1.0
        filled = int(WIDTH * share)
        eta = "--:--" if self.done == 0 else clock(elapsed / self.done * (self.total - self.done))
        return "[%s%s] %d/%d runs, %d failed, %s elapsed, ETA %s" % (
            "#" * filled, "." * (WIDTH - filled), self.done, self.total, self.failed, clock(elapsed), eta)

    def advance(self, passed):
        self.done += 1
        self.failed += 0 if passed else 1
        self.show()

    def show(self):
        if self.tty:
            self.stream.write("\r" + self.line())
            self.stream.flush()
            return
        tenth = int(10 * self.done / self.total) if self.total else 10
        if tenth > self.last_tenth:
            self.last_tenth = tenth
            self.stream.write(self.line() + "\n")
            self.stream.flush()

    def close(self):
        if self.tty:
            self.stream.write("\n")
            self.stream.flush()
