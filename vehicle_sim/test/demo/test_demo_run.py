"""A short demo run of the simulator setup, started as a user starts it:
it ends by itself with status 0, writes its report, and leaves nothing
behind (no process of its own, no process on its master, the port free)."""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "scripts", "demo", "run_demo.py")


def processes_with(text):
    """Process ids whose environment or command line holds text."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        for name in ("environ", "cmdline"):
            try:
                with open("/proc/%s/%s" % (pid, name), "rb") as handle:
                    if text.encode() in handle.read():
                        found.append(int(pid))
                        break
            except OSError:
                pass
    return found


class ShortDemoRun(unittest.TestCase):
    def test_a_few_seconds_of_the_simulator_setup_start_and_stop_cleanly(self):
        out = tempfile.mkdtemp(prefix="demo_run_")
        self.addCleanup(shutil.rmtree, out, True)
        status = subprocess.call([sys.executable, DEMO, "sim", "--seconds", "4", "--out", out],
                                 stdin=subprocess.DEVNULL, timeout=240)
        self.assertEqual(0, status)
        with open(os.path.join(out, "sim_mpc_metrics.json")) as handle:
            metrics = json.load(handle)
        self.assertTrue(os.path.getsize(metrics["picture"]) > 0)
        self.assertEqual(0, metrics["non_finite_commands"])
        self.assertGreater(metrics["samples"], 100)  # the car simulator really ran
        port = metrics["master_port"]
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind(("127.0.0.1", port))  # the master's port is free again
        me = os.getpid()
        self.assertEqual([], [p for p in processes_with("localhost:%d" % port) if p != me])
        for pid in metrics["started_pids"]:
            self.assertFalse(os.path.exists("/proc/%d" % pid) and
                             open("/proc/%d/stat" % pid).read().split()[2] != "Z", pid)


if __name__ == "__main__":
    unittest.main()
