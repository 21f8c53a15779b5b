"""SIGINT and SIGTERM as a request to stop: the first one is noted and the
running step ends at its next check, so that everything the demo started is
stopped by its process id and its bag closed (no traceback, nothing left)."""
import signal
import time

STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM)


class Interrupted(Exception):
    """Raised at a check once a stop was requested."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


class StopRequest:
    def __init__(self):
        self.signum = None
        self.on_first = None  # called once with the signal number (forwarding to a child)

    def install(self):
        for sig in STOP_SIGNALS:
            signal.signal(sig, self._on_signal)
        return self

    def _on_signal(self, signum, _frame):
        if self.signum is None:
            self.signum = signum
            if self.on_first is not None:
                self.on_first(signum)

    @property
    def requested(self):
        return self.signum is not None

    @property
    def name(self):
        return signal.Signals(self.signum).name if self.signum else None

    def exit_status(self):
        return 128 + self.signum

    def check(self):
        if self.signum is not None:
            raise Interrupted(self.signum)

    def sleep(self, seconds):
        """time.sleep that ends early, with Interrupted, on a stop request."""
        deadline = time.monotonic() + seconds
        while True:
            self.check()
            left = deadline - time.monotonic()
            if left <= 0:
                return
            time.sleep(min(left, 0.05))


# The demo's one stop request, installed first thing by its entry point.
STOP = StopRequest()
