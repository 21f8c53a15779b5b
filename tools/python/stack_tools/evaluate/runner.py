"""One scenario run as one `closed_loop_run` process, on this machine or on
a Dask worker: its command line, its JSON line read back into figures, and
what a failure of the program leaves in the record.

A record is what the results file keeps of a run:
    {"key": ..., "scenario": {...}, "figures": {...} or null,
     "error": null or why there are no figures, "wall_s": ..., "worker": host}

Three endings are not records and stop the whole sweep instead: the program
refused its arguments (exit 2: the matrix asks for something it cannot do,
and every other run would be refused alike), a track or profile file differs
from the one the sweep was planned with (its figures would be filed under
the other file's key), and a run stopped because the sweep was interrupted.
"""
import json
import os
import socket
import subprocess
import tempfile
import threading
import time

from stack_tools.evaluate import criteria
from stack_tools.evaluate.matrix import REPOSITORY, repository_path
from stack_tools.evaluate.scenario import Scenario, command_line, file_sha

PROGRAM = "closed_loop_run"
PROGRAM_ENV = "CLOSED_LOOP_RUN"  # a path to use in place of the built one
DEFAULT_TIMEOUT_S = 600.0
STDERR_KEPT = 2000  # characters of a failed run's standard error kept in its record


class SweepStop(RuntimeError):
    """An ending that stops the sweep (see the module's text)."""


class BadArguments(SweepStop):
    pass


class FileChanged(SweepStop):
    pass


class Stopped(SweepStop):
    pass


def find_program():
    """The `closed_loop_run` of this machine's built workspace."""
    given = os.environ.get(PROGRAM_ENV)
    if given:
        if not os.access(given, os.X_OK):
            raise FileNotFoundError("%s=%s is not an executable file" % (PROGRAM_ENV, given))
        return given
    prefixes = [p for p in os.environ.get("CMAKE_PREFIX_PATH", "").split(os.pathsep) if p]
    prefixes.append(os.path.join(os.environ.get("BUILD_DIR", os.path.join(REPOSITORY, ".ws")), "devel"))
    for prefix in prefixes:
        candidate = os.path.join(prefix, "lib", "closed_loop", PROGRAM)
        if os.access(candidate, os.X_OK):
            return candidate
    raise FileNotFoundError("%s not found in the workspace (%s): build it first (./run build), or set %s" % (
        PROGRAM, ", ".join(prefixes), PROGRAM_ENV))


class LiveRuns:
    """The processes running now, so that an interrupted sweep ends each of
    them (they run in their own process groups, away from the terminal's
    Ctrl-C, so that only the sweep decides what a stop means)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.processes = set()
        self.stopping = False

    def add(self, process):
        with self.lock:
            if self.stopping:
                _end(process)
            self.processes.add(process)

    def remove(self, process):
        with self.lock:
            self.processes.discard(process)

    def stop_all(self):
        with self.lock:
            self.stopping = True
            processes = list(self.processes)
        for p in processes:
            _end(p)


def _end(process):
    try:
        os.killpg(process.pid, 15)
    except (ProcessLookupError, PermissionError):
        pass


def check_inputs(scenario):
    for path, sha in ((scenario.track, scenario.track_sha), (scenario.profile_file, scenario.profile_sha)):
        if path is None:
            continue
        try:
            now = file_sha(repository_path(path))
        except OSError as error:
            raise FileChanged("%s: %s on %s" % (path, error.strerror or error, socket.gethostname()))
        if now != sha:
            raise FileChanged("%s on %s is not the file the sweep was planned with (edited since, or another "
                              "checkout): start the sweep again" % (path, socket.gethostname()))


def run_scenario(scenario, program=None, timeout_s=DEFAULT_TIMEOUT_S, live=None):
    """Run one scenario (a Scenario or its dict) and return its record."""
    if isinstance(scenario, dict):
        scenario = Scenario.from_dict(scenario)
    check_inputs(scenario)
    program = os.path.abspath(program or find_program())
    args = command_line(scenario, program, lambda path: os.path.abspath(repository_path(path)))
    # A folder of its own: the planner writes its tables (cur.txt, xy.txt)
    # into the working folder, and runs side by side must not share them.
    with tempfile.TemporaryDirectory(prefix="closed_loop_run_") as folder:
        return _run(scenario, args, folder, timeout_s, live)


def _run(scenario, args, folder, timeout_s, live):
    started = time.monotonic()
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                               start_new_session=True, text=True, cwd=folder)
    if live is not None:
        live.add(process)
    timed_out = False
    try:
        try:
            out, err = process.communicate(timeout=timeout_s)
        except subprocess.TimeoutExpired:
            timed_out = True
            _end(process)
            out, err = process.communicate()
    finally:
        if live is not None:
            live.remove(process)
    wall = time.monotonic() - started
    if live is not None and live.stopping and process.returncode != 0:
        raise Stopped(scenario.label())
    record = {"key": scenario.key, "scenario": scenario.as_dict(), "figures": None, "error": None,
              "wall_s": round(wall, 3), "worker": socket.gethostname()}
    if timed_out:
        record["error"] = "no result within %g s: ended" % timeout_s
    elif process.returncode == 2:
        raise BadArguments("%s refused the run %s: %s" % (PROGRAM, scenario.label(), _tail(err) or "(no message)"))
    elif process.returncode != 0:
        record["error"] = "%s ended with status %d: %s" % (PROGRAM, process.returncode, _tail(err))
    else:
        try:
            record["figures"] = criteria.derive(parse_figures(out))
        except ValueError as error:
            record["error"] = "%s: %s" % (PROGRAM, error)
    return record


def parse_figures(out):
    lines = [line for line in out.splitlines() if line.strip()]
    if not lines:
        raise ValueError("printed no result line")
    try:
        figures = json.loads(lines[-1])
    except json.JSONDecodeError as error:
        raise ValueError("its result line is not JSON (%s): %.200s" % (error.msg, lines[-1]))
    if not isinstance(figures, dict):
        raise ValueError("its result line is not a JSON object: %.200s" % lines[-1])
    return figures


def _tail(text):
    text = (text or "").strip()
    return text if len(text) <= STDERR_KEPT else "..." + text[-STDERR_KEPT:]
