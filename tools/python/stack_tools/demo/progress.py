"""The live progress line of a demo run: the share of the track driven, the
time, the distance from the track and the steering command, updated in place
on a terminal (a plain line per 10 % otherwise)."""
import math
import sys
import threading

from stack_tools import track_geometry as geometry
from stack_tools.report.metrics import LEFT_TRACK_DISTANCE_M
from stack_tools.report.recording import COMMAND_TOPICS, field


class Progress:
    """Listens to the true state and the steering command and prints one
    line updated in place (or a plain line per 10 % when not on a terminal)."""

    def __init__(self, run, poly, closed):
        self.run = run
        self.poly = poly
        self.closed = closed
        self.arcs = []
        self.on_track = []
        self.distance = float("nan")
        self.steer = float("nan")
        self.lock = threading.Lock()
        self.tty = sys.stdout.isatty()
        self.last_decile = -1

    def subscribe(self):
        import rospy
        from nav_msgs.msg import Odometry
        rospy.Subscriber("/sim/true_state", Odometry, self.on_state, queue_size=10)
        topic, path = COMMAND_TOPICS[self.run.setup]["steer"]
        msg_type = self._command_type(topic)
        if msg_type is not None:
            rospy.Subscriber(topic, msg_type, lambda m: self.on_steer(field(m, path)), queue_size=10)

    @staticmethod
    def _command_type(topic):
        from geometry_msgs.msg import Twist
        from std_msgs.msg import Float32, Float64
        return {"/vehicle/steering_control": Float64, "/steering_angle": Float32, "/cmd_vel": Twist}.get(topic)

    def on_state(self, msg):
        d, s = self.poly.nearest(msg.pose.pose.position.x, msg.pose.pose.position.y)
        with self.lock:
            self.distance = d
            self.arcs.append(s)
            self.on_track.append(d <= LEFT_TRACK_DISTANCE_M)

    def has_state(self):
        with self.lock:
            return len(self.arcs) > 0

    def on_steer(self, value):
        with self.lock:
            self.steer = value

    def share(self):
        with self.lock:
            arcs = list(self.arcs)
            on_track = list(self.on_track)
        if len(arcs) < 2:
            return 0.0
        return geometry.covered_share(arcs, self.poly.length, self.closed, on_track=on_track)

    def show(self, elapsed):
        share = self.share()
        with self.lock:
            d, steer = self.distance, self.steer
        text = "%-14s %5.1f %% of the track  %6.1f s  off track %6.3f m  steering %7.2f deg" % (
            self.run.label, 100 * share, elapsed, d, math.degrees(steer) if math.isfinite(steer) else float("nan"))
        if self.tty:
            sys.stdout.write("\r" + text)
            sys.stdout.flush()
        else:
            decile = int(10 * share + 1e-9)
            if decile > self.last_decile:
                self.last_decile = decile
                print(text, flush=True)

    def finish(self):
        if self.tty:
            sys.stdout.write("\n")
            sys.stdout.flush()

