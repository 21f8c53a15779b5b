#!/usr/bin/python3
"""Launch prefix for node tests: exit_probe.py NAME PROGRAM [ARGS...]

Runs the node in the folder NAME below the working directory (created when
missing), so that the files it writes there belong to it alone; copies its
standard error to NAME.stderr and, once it has ended, writes its exit status
to NAME.exit, both in the working directory. SIGINT and SIGTERM are passed
on to the node, so roslaunch stops it as it would stop the node itself."""
import os
import signal
import subprocess
import sys


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: exit_probe.py NAME PROGRAM [ARGS...]\n")
        return 2
    name, command = argv[1], argv[2:]
    os.makedirs(name, exist_ok=True)
    child = subprocess.Popen(command, cwd=name, stderr=subprocess.PIPE)

    def forward(signum, _frame):
        child.send_signal(signum)

    signal.signal(signal.SIGINT, forward)
    signal.signal(signal.SIGTERM, forward)
    with open(name + ".stderr", "wb") as log:
        for line in iter(child.stderr.readline, b""):
            sys.stderr.buffer.write(line)
            sys.stderr.flush()
            log.write(line)
            log.flush()
    status = child.wait()
    # Written aside and renamed into place: a reader never sees half of it.
    with open(name + ".exit.tmp", "w") as out:
        out.write("%d\n" % status)
    os.replace(name + ".exit.tmp", name + ".exit")
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
