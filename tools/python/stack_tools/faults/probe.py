"""What the fault tests share: recording the outputs of the nodes under test
with the time they arrived, watching /rosout for warnings, asking the master
whether a node is up (and for its process id), and the distance of the
simulated car from the track. Used by the fault rostests of vehicle_sim
and by the longer runs of tools/faults."""
import math
import os
import threading
import time

import rospy
import rosgraph
from rosgraph_msgs.msg import Log

try:
    from xmlrpc.client import ServerProxy
except ImportError:  # pragma: no cover
    from xmlrpclib import ServerProxy

from stack_tools import track_geometry
from stack_tools.report.recording import yaw_of  # noqa: F401 -- part of the probe's interface


def finite(*values):
    return all(math.isfinite(v) for v in values)


class Series:
    """Messages of one topic as (arrival wall time, value tuple); with
    publisher, only those that node sent (not the probe's own)."""

    def __init__(self, topic, msg_type, extract, queue_size=1000, publisher=None):
        self.topic = topic
        self.extract = extract
        self.publisher = publisher
        self.items = []
        self.lock = threading.Lock()
        self.sub = rospy.Subscriber(topic, msg_type, self._on, queue_size=queue_size)

    def _on(self, msg):
        if self.publisher and msg._connection_header.get("callerid") != self.publisher:
            return
        value = self.extract(msg)
        with self.lock:
            self.items.append((time.time(), value))

    def between(self, t0, t1=float("inf")):
        with self.lock:
            return [v for t, v in self.items if t0 <= t < t1]

    def non_finite(self, t0=0.0, t1=float("inf")):
        return [v for v in self.between(t0, t1) if not finite(*v)]

    def rate(self, t0, t1):
        return len(self.between(t0, t1)) / (t1 - t0)

    def last(self):
        with self.lock:
            return self.items[-1][1] if self.items else None


def true_state_series():
    """The simulated car's true state as (x, y, yaw, forward speed)."""
    from nav_msgs.msg import Odometry
    return Series("/sim/true_state", Odometry,
                  lambda m: (m.pose.pose.position.x, m.pose.pose.position.y, yaw_of(m.pose.pose.orientation),
                             m.twist.twist.linear.x))


class RosoutWatch:
    """Warnings and errors that named nodes logged, with their wall time."""

    def __init__(self):
        self.lines = []
        self.lock = threading.Lock()
        self.sub = rospy.Subscriber("/rosout", Log, self._on, queue_size=10000)

    def _on(self, msg):
        if msg.level >= Log.WARN:
            with self.lock:
                self.lines.append((time.time(), msg.name, msg.msg))

    def warnings(self, node, t0=0.0, t1=float("inf")):
        with self.lock:
            return [text for t, name, text in self.lines if name == node and t0 <= t < t1]


def node_pid(name):
    """Process id of a node, from its own XML-RPC server; None when the
    master does not know it or it does not answer."""
    master = rosgraph.Master("/fault_probe")
    try:
        uri = master.lookupNode(name)
        code, _, pid = ServerProxy(uri).getPid("/fault_probe")
        return pid if code == 1 else None
    except Exception:  # noqa: BLE001 -- unknown node, refused or dead server: not up
        return None


def node_up(name):
    pid = node_pid(name)
    if pid is None:
        return False
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    return True


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as handle:
            for line in handle:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


class Track:
    """The track as the demo report measures it: distance of a position from
    the spline through the track file's points."""

    def __init__(self, path, scale=1.0):
        self.points = track_geometry.read_track(path, scale)
        self.poly = track_geometry.TrackPolyline(track_geometry.dense_spline(self.points))

    def distance(self, x, y):
        return self.poly.nearest(x, y)[0]

    def arc(self, x, y):
        return self.poly.nearest(x, y)[1]


def spin_for(seconds):
    deadline = time.time() + seconds
    while time.time() < deadline and not rospy.is_shutdown():
        time.sleep(0.02)


def wait_until(predicate, timeout_s):
    deadline = time.time() + timeout_s
    while time.time() < deadline and not rospy.is_shutdown():
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def stop_node(name, timeout_s=5.0):
    """SIGINT to a node of the setup under test (found by its own process id)
    and wait until the master no longer reaches it. Returns the wall time."""
    import signal
    pid = node_pid(name)
    if pid is None:
        raise RuntimeError("%s is not running" % name)
    os.kill(pid, signal.SIGINT)
    if not wait_until(lambda: not node_up(name), timeout_s):
        raise RuntimeError("%s did not stop" % name)
    return time.time()


class Restarted:
    """A stand-in started again by rosrun under its old name, with private
    parameters (name: value); stopped by its process id on exit."""

    def __init__(self, package, executable, name, params):
        import subprocess
        argv = ["rosrun", package, executable, "__name:=%s" % name.lstrip("/")]
        argv += ["_%s:=%r" % (k, v) for k, v in params.items()]
        self.name = name
        self.proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def __enter__(self):
        if not wait_until(lambda: node_up(self.name), 10.0):
            raise RuntimeError("%s did not come back" % self.name)
        return self

    def __exit__(self, *exc):
        import signal
        import subprocess
        self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(10.0)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return False
