"""What the sweep and tuning tests share: a scratch folder with a matrix
written into it, the sweep started as a user starts it (a process of its
own), the records of a results file, and the workspace's closed_loop_run."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import yaml

import stack_tools

from stack_tools.evaluate import runner

HERE = os.path.dirname(os.path.abspath(__file__))
FAKE_PROGRAM = os.path.join(HERE, "fake_closed_loop_run.py")
TRACK = "vehicle_work/tracks/test_c.txt"


class Scratch:
    def __init__(self, test, prefix):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        test.addCleanup(shutil.rmtree, self.dir, True)
        self.out = os.path.join(self.dir, "out")
        self.results = os.path.join(self.out, "results.jsonl")

    def path(self, name):
        return os.path.join(self.dir, name)

    def matrix(self, data, name="m.yaml"):
        path = self.path(name)
        with open(path, "w") as handle:
            yaml.safe_dump(data, handle)
        return path

    def records(self, path=None):
        with open(path or self.results) as handle:
            return [json.loads(line) for line in handle if line.strip()]


def environment(program, **extra):
    """The environment of a sweep started by a test: this stack_tools on the
    path (absolute: a sweep may start in another folder), the program to run."""
    tools = os.path.dirname(os.path.dirname(os.path.abspath(stack_tools.__file__)))
    env = dict(os.environ, CLOSED_LOOP_RUN=program, PYTHONPATH=tools)
    env.update({k: str(v) for k, v in extra.items()})
    return env


def _sigint_as_from_a_terminal():
    # A test runner started in the background may hand its children SIGINT
    # ignored, and Python then leaves it ignored: the sweep under test gets
    # it at its default, as a user's terminal gives it.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def start_sweep(test, args, env, module="stack_tools.evaluate", cwd=None):
    """The sweep (or tuner) as a process of its own, ended if the test leaves it running."""
    process = subprocess.Popen([sys.executable, "-m", module] + args, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, cwd=cwd, preexec_fn=_sigint_as_from_a_terminal)

    def end():
        if process.poll() is None:
            process.kill()
            process.communicate()

    test.addCleanup(end)
    return process


def sweep(args, env, module="stack_tools.evaluate", timeout=240, cwd=None):
    done = subprocess.run([sys.executable, "-m", module] + args, env=env, capture_output=True, text=True,
                          timeout=timeout, cwd=cwd)
    return done.returncode, done.stdout, done.stderr


def wait_for_lines(path, count, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as handle:
                if sum(1 for line in handle if line.endswith("\n")) >= count:
                    return True
        time.sleep(0.05)
    return False


def real_program():
    """The workspace's closed_loop_run (the tests run on a built workspace)."""
    return runner.find_program()


def logging_wrapper(folder, program):
    """A program that notes each call's arguments in calls.log, then becomes
    `program`: which runs a sweep started, seen from outside."""
    path = os.path.join(folder, "logged_run.sh")
    with open(path, "w") as handle:
        handle.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/calls.log"\nexec "%s" "$@"\n' % (folder, program))
    os.chmod(path, 0o755)
    return path, os.path.join(folder, "calls.log")
