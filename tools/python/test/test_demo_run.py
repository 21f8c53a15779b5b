"""Short demo runs of the simulator setup, started as a user starts them: one
that ends by itself with status 0 and writes its report, and runs stopped by
SIGINT and SIGTERM a few seconds in. Either way nothing of the run is left
(no process on its master, the port free) and its bag is closed, indexed
and readable."""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import rosbag

DEMO = [sys.executable, "-m", "stack_tools.demo"]


def processes_with(text):
    """Process ids (but this one's) whose environment or command line holds text."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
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


def live(pid):
    try:
        with open("/proc/%d/stat" % pid) as handle:
            return handle.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class DemoRunLeavesNothing(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="demo_run_")
        self.addCleanup(shutil.rmtree, self.out, True)

    def assert_nothing_left(self, port):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind(("127.0.0.1", port))  # the master's port is free again
        self.assertEqual([], processes_with("localhost:%d" % port))
        self.assertEqual([], processes_with(self.out))

    def assert_bag_readable(self, bag_path):
        self.assertFalse(os.path.exists(bag_path + ".active"))
        with rosbag.Bag(bag_path) as bag:  # refuses an unindexed bag
            self.assertGreater(bag.get_message_count(topic_filters=["/sim/true_state"]), 0)

    def test_a_few_seconds_of_the_simulator_setup_start_and_stop_cleanly(self):
        status = subprocess.call(DEMO + ["sim", "--seconds", "4", "--out", self.out],
                                 stdin=subprocess.DEVNULL, timeout=240)
        self.assertEqual(0, status)
        with open(os.path.join(self.out, "sim_mpc_metrics.json")) as handle:
            metrics = json.load(handle)
        self.assertTrue(os.path.getsize(metrics["picture"]) > 0)
        self.assertEqual(0, metrics["non_finite_commands"])
        self.assertGreater(metrics["samples"], 100)  # the car simulator really ran
        self.assert_nothing_left(metrics["master_port"])
        for pid in metrics["started_pids"]:
            self.assertFalse(live(pid), pid)
        self.assert_bag_readable(metrics["bag"])

    def test_sigint_or_sigterm_stops_everything_and_closes_the_bag(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                out = os.path.join(self.out, sig.name)
                demo = subprocess.Popen(DEMO + ["sim", "--seconds", "120", "--out", out], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        start_new_session=True)
                bag = os.path.join(out, "sim_mpc.bag")
                deadline = time.time() + 120
                while not os.path.exists(bag + ".active") and time.time() < deadline and demo.poll() is None:
                    time.sleep(0.1)
                time.sleep(4.0)  # recording, the car driving
                demo.send_signal(sig)  # to the demo only, as kill does
                stdout, stderr = demo.communicate(timeout=120)
                self.assertEqual(128 + sig, demo.returncode, stderr)
                self.assertNotIn("Traceback", stdout + stderr)
                self.assertEqual(["demo: stopped by %s: every process of run sim_mpc stopped, its bag closed (%s)"
                                  % (sig.name, bag)], [line for line in stderr.splitlines() if line.strip()])
                port = int(re.search(r"master on port (\d+)", stdout).group(1))
                self.assert_nothing_left(port)
                self.assert_bag_readable(bag)


if __name__ == "__main__":
    unittest.main()
