#!/usr/bin/python3
"""The safety stops of the car's setup in closed loop (vehicle.launch in the
tracking profile: the on-vehicle node's pose timeout 0.2 s and track error
1.0 m after 5 ticks, the relay's command timeout 0.3 s), each fault early in
the lap:

- the positioning source stops (the simulated car frozen by SIGSTOP);
- the car is pushed 1.5 m off the track (the simulated car's sim/push);
- the controller is killed (SIGKILL), then started again.

Asserted for each: speed 0 within the stop's limit plus one tick of its
node, measured at this probe from the last good input to the first speed-0
command (plus SCHEDULING_SLACK_S, the real-time delivery of the messages
on a loaded machine); no command that moves the car until the input is
back; the stop said once at warn level and its end at info level; and the
car driving again once the input is back.
"""
import math
import os
import signal
import threading
import time
import unittest

import rospy
import rostest
from geometry_msgs.msg import Point, TwistStamped
from rosgraph_msgs.msg import Log
from std_msgs.msg import Float32, Float64

from stack_tools.faults import probe

TICK_S = 0.02  # the on-vehicle node's loop and the relay's watchdog
POSE_TIMEOUT_S = 0.2
TRACK_ERROR_TICKS = 5
COMMAND_TIMEOUT_S = 0.3
# Real-time delivery on a loaded machine (a two-core CI run with other tests
# beside this one): the exact limits are asserted at simulated time, in
# closed_loop's safety-stop test; here the stop must come, in about its time.
SCHEDULING_SLACK_S = 0.12
V_TARGET = 0.6


class LogLines:
    """Every /rosout line of the setup's nodes with its wall time."""

    def __init__(self):
        self.lines = []
        self.lock = threading.Lock()
        self.sub = rospy.Subscriber("/rosout", Log, self._on, queue_size=10000)

    def _on(self, msg):
        with self.lock:
            self.lines.append((time.time(), msg.name, msg.level, msg.msg))

    def count(self, node, level, text, t0=0.0):
        with self.lock:
            return sum(1 for t, n, lv, m in self.lines if n == node and lv == level and text in m and t >= t0)


def first_at_or_after(series, t0, predicate):
    """Arrival time of the first item at or after t0 whose value passes."""
    with series.lock:
        for t, v in series.items:
            if t >= t0 and predicate(v):
                return t
    return None


def last_before(series, t1):
    with series.lock:
        times = [t for t, _ in series.items if t < t1]
    return times[-1] if times else None


class VehicleSafetyStops(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rospy.init_node("vehicle_safety_probe")
        cls.track = probe.Track(rospy.get_param("~track_file"))
        cls.desired = probe.Series("/desired_status", TwistStamped, lambda m: (m.twist.linear.x, m.twist.angular.x),
                                   publisher="/controller_nmpc")
        cls.motor = probe.Series("/vehicle/motor_speed_control", Float64, lambda m: (m.data,))
        cls.steer = probe.Series("/vehicle/steering_control", Float64, lambda m: (m.data,))
        cls.pose = probe.Series("/the_x", Float32, lambda m: (m.data,), publisher="/vehicle_car")
        cls.state = probe.true_state_series()
        cls.log = LogLines()
        cls.push = rospy.Publisher("/sim/push", Point, queue_size=10)
        assert probe.wait_until(lambda: cls.state.last() is not None and cls.state.last()[3] > 0.3, 60.0), \
            "the car did not start driving"
        probe.spin_for(1.0)

    def assert_drives_again(self, t_back, what):
        self.assertTrue(probe.wait_until(
            lambda: first_at_or_after(self.desired, t_back, lambda v: v[0] == V_TARGET) is not None, 5.0),
            "no speed command after %s" % what)

    def test_1_pose_source_stops(self):
        pid = probe.node_pid("/vehicle_car")
        self.assertIsNotNone(pid)
        os.kill(pid, signal.SIGSTOP)
        t_frozen = time.time()
        try:
            probe.spin_for(1.5)
        finally:
            os.kill(pid, signal.SIGCONT)
        t_back = time.time()
        t_last_pose = last_before(self.pose, t_frozen + 0.05)
        t_stop = first_at_or_after(self.desired, t_last_pose, lambda v: v[0] == 0.0)
        self.assertIsNotNone(t_stop, "no speed 0 while the pose source was stopped")
        delay = t_stop - t_last_pose
        self.assertLessEqual(delay, POSE_TIMEOUT_S + TICK_S + SCHEDULING_SLACK_S)
        self.assertGreaterEqual(delay, POSE_TIMEOUT_S - SCHEDULING_SLACK_S)
        held = self.desired.between(t_stop, t_back)
        self.assertGreater(len(held), 40)
        self.assertEqual([v for v in held if v[0] != 0.0], [], "a command moved the car without a pose")
        self.assertEqual([v for v in self.motor.between(t_stop + 0.05, t_back) if v[0] != 0.0], [])
        self.assertTrue(all(math.isfinite(v[1]) for v in held), "steering is kept, finite")
        self.assert_drives_again(t_back, "the pose came back")
        self.assertEqual(self.log.count("/controller_nmpc", Log.WARN, "Safety stop (pose timeout)", t_frozen), 1)
        self.assertTrue(probe.wait_until(lambda: self.log.count(
            "/controller_nmpc", Log.INFO, "Safety stop (pose timeout) over: a pose arrived; resuming", t_back) == 1,
            5.0))
        print("pose source stopped: speed 0 %.3f s after the last pose" % delay)

    def test_2_car_pushed_off_the_track(self):
        probe.spin_for(1.0)
        x, y, yaw, _ = self.state.last()
        self.assertLess(self.track.distance(x, y), 0.6, "the car is not near the track before the push")
        dx, dy = -1.5 * math.sin(yaw), 1.5 * math.cos(yaw)  # to the left of its heading
        t_push = time.time()
        self.push.publish(Point(dx, dy, 0.0))
        self.assertTrue(probe.wait_until(
            lambda: first_at_or_after(self.state, t_push, lambda v: self.track.distance(v[0], v[1]) > 1.0), 2.0))
        t_off = first_at_or_after(self.state, t_push, lambda v: self.track.distance(v[0], v[1]) > 1.0)
        probe.spin_for(2.5)
        t_stop = first_at_or_after(self.desired, t_push, lambda v: v[0] == 0.0)
        self.assertIsNotNone(t_stop, "no speed 0 with the car 1.5 m off the track")
        delay = t_stop - t_off
        self.assertLessEqual(delay, (TRACK_ERROR_TICKS + 1) * TICK_S + TICK_S + SCHEDULING_SLACK_S)
        t_now = time.time()
        held = self.desired.between(t_stop, t_now)
        self.assertEqual([v for v in held if v[0] != 0.0], [], "a command moved the car while off the track")
        stood = self.state.between(t_stop + 1.5, t_now)
        self.assertTrue(stood)
        self.assertLess(max(abs(v[3]) for v in stood), 0.05, "the car did not come to rest")
        self.assertEqual(self.log.count("/controller_nmpc", Log.WARN, "Safety stop (track error)", t_push), 1)

        t_back = time.time()
        self.push.publish(Point(-dx, -dy, 0.0))
        self.assert_drives_again(t_back, "the car was put back")
        self.assertTrue(probe.wait_until(lambda: self.log.count(
            "/controller_nmpc", Log.INFO, "Safety stop (track error) over", t_back) == 1, 5.0))
        print("pushed 1.5 m off: speed 0 %.3f s after the car was 1 m off" % delay)

    def test_3_controller_killed(self):
        probe.spin_for(1.5)
        pid = probe.node_pid("/controller_nmpc")
        self.assertIsNotNone(pid)
        os.kill(pid, signal.SIGKILL)
        t_kill = time.time()
        probe.spin_for(2.5)
        t_last = last_before(self.desired, t_kill + 0.05)
        t_stop = first_at_or_after(self.motor, t_last, lambda v: v[0] == 0.0)
        self.assertIsNotNone(t_stop, "the relay did not command speed 0 after the controller died")
        delay = t_stop - t_last
        self.assertLessEqual(delay, COMMAND_TIMEOUT_S + TICK_S + SCHEDULING_SLACK_S)
        t_now = time.time()
        self.assertEqual([v for v in self.motor.between(t_stop, t_now) if v[0] != 0.0], [])
        self.assertEqual(self.steer.between(t_stop + 0.05, t_now), [], "no steering command without a controller")
        stood = self.state.between(t_stop + 1.5, t_now)
        self.assertTrue(stood)
        self.assertLess(max(abs(v[3]) for v in stood), 0.05, "the car did not come to rest")
        self.assertEqual(self.log.count("/control_deliver", Log.WARN, "no desired status for", t_kill), 1)

        # Its private parameters (the tracking profile's) stay on the server.
        with probe.Restarted("vehicle_work", "nmpc_vehicle_node", "/controller_nmpc", {}):
            t_up = time.time()
            self.assertTrue(probe.wait_until(
                lambda: first_at_or_after(self.motor, t_up, lambda v: v[0] == V_TARGET) is not None, 20.0),
                "the relay did not relay again")
            self.assertTrue(probe.wait_until(lambda: self.log.count(
                "/control_deliver", Log.INFO, "desired status back after", t_up) == 1, 5.0))
        print("controller killed: the relay commanded speed 0 %.3f s after the last command" % delay)


if __name__ == "__main__":
    rostest.rosrun("vehicle_sim", "vehicle_safety_stops", VehicleSafetyStops)
