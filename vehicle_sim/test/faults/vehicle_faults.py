#!/usr/bin/python3
"""Faults on the car's setup (vehicle.launch: simulated car, on-vehicle NMPC
node, status node, relay node), early in the lap where the unfaulted loop
tracks well:

- bad messages: NaN, +-inf and absurd values on every topic the NMPC, status
  and relay nodes read, mixed into the good stream for 2 s, then good ones
  only (the relay passes absurd finite values on, as it must; the simulated
  car ignores them);
- a vanishing positioning source: the simulated car stopped for 2 s and
  started again where it stood.

Asserted: no program dies, no command on "/desired_status" or the actuator
topics is ever non-finite, the NMPC node warns, and afterwards the loop
controls again: commands at the loop rate that change, and the car back near
the track.
"""
import os
import signal
import subprocess
import time
import unittest

import rospy
import rostest
from geometry_msgs.msg import TwistStamped
from std_msgs.msg import Float32, Float64, String

from stack_tools import log_line
from stack_tools.faults import probe

PROGRAMS = ["/vehicle_car", "/controller_nmpc", "/brisko_status", "/control_deliver"]
BAD_VALUES = [float("nan"), float("inf"), float("-inf"), 1e30, -1e30]
# After the faults the car must come back within this distance of the track.
# Unfaulted, this loop stays within 0.47 m of the track over its first 16 s
# of driving and leaves it after about 18 s (the known weakness in bends of
# the controller with the built-in constants); the faults here all fall
# within the first 12 s. On a loaded machine the faulted car was seen up to
# 1.06 m off before it came back, so the bound tells "controlling again near the track" from "lost"
# (circling off, metres away) rather than measuring the tracking itself.
RECOVERED_DISTANCE_M = 1.5


def log_line_numbers(msg):
    """The eighteen numbers of the log line; a line that is not one counts
    as not finite."""
    numbers = log_line.parse(msg.data)
    return numbers if numbers is not None else (float("nan"),)


class VehicleSetupFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rospy.init_node("vehicle_faults_probe")
        cls.track = probe.Track(rospy.get_param("~track_file"))
        cls.desired = probe.Series("/desired_status", TwistStamped, lambda m: (m.twist.linear.x, m.twist.angular.x),
                                   publisher="/controller_nmpc")
        cls.motor = probe.Series("/vehicle/motor_speed_control", Float64, lambda m: (m.data,))
        cls.steer = probe.Series("/vehicle/steering_control", Float64, lambda m: (m.data,))
        cls.speed_fb = probe.Series("/vehicle_speed", TwistStamped, lambda m: (m.twist.linear.x,))
        # The node's log line, all eighteen numbers: a NaN left behind in its
        # state (a speed PID integrator, the model state) would show here.
        cls.log_line = probe.Series("/vehicle_state", String, log_line_numbers)
        cls.state = probe.true_state_series()
        cls.rosout = probe.RosoutWatch()
        cls.pubs = {
            "/the_x": rospy.Publisher("/the_x", Float32, queue_size=10),
            "/the_y": rospy.Publisher("/the_y", Float32, queue_size=10),
            "/yaw": rospy.Publisher("/yaw", Float32, queue_size=10),
            "/vehicle_speed": rospy.Publisher("/vehicle_speed", TwistStamped, queue_size=10),
            "/vehicle_angle": rospy.Publisher("/vehicle_angle", TwistStamped, queue_size=10),
            "/desired_status": rospy.Publisher("/desired_status", TwistStamped, queue_size=10),
        }
        assert probe.wait_until(lambda: cls.motor.last() is not None, 60.0), "no actuator command came"
        probe.spin_for(0.5)  # the publishers above are connected by now

    def assert_all_up(self):
        for name in PROGRAMS:
            self.assertTrue(probe.node_up(name), "%s is not running" % name)

    def assert_commands_finite(self):
        for series in (self.desired, self.motor, self.steer):
            self.assertEqual(series.non_finite(), [], "non-finite command on %s" % series.topic)

    def assert_controls_again(self, t0, t1):
        """Commands at the loop rate, steering that changes (not frozen on
        the last good value) and the car near the track."""
        rate = self.desired.rate(t0, t1)
        self.assertGreater(rate, 40.0, "/desired_status at %.1f Hz after the fault" % rate)
        steering = set(v[1] for v in self.desired.between(t0, t1))
        self.assertGreater(len(steering), 10, "steering frozen after the fault: %s" % sorted(steering)[:5])
        self.assertEqual(self.log_line.non_finite(t0, t1)[:2], [], "log line not finite after the fault")
        tail = self.state.between(t1 - 1.0, t1)
        self.assertTrue(tail)
        worst = max(self.track.distance(x, y) for x, y, _, _ in tail)
        self.assertLess(worst, RECOVERED_DISTANCE_M, "car %.3f m from the track after the fault" % worst)
        return worst

    def inject(self, seconds):
        """Bad values on every input topic at 50 Hz, cycling through
        BAD_VALUES; the simulated car and the status node keep publishing
        their good ones in between."""
        deadline = time.time() + seconds
        k = 0
        while time.time() < deadline:
            value = BAD_VALUES[k % len(BAD_VALUES)]
            for topic in ("/the_x", "/the_y", "/yaw"):
                self.pubs[topic].publish(Float32(value))
            fb = TwistStamped()
            fb.twist.linear.x = value
            fb.twist.angular.x = value
            self.pubs["/vehicle_speed"].publish(fb)
            self.pubs["/vehicle_angle"].publish(fb)
            self.pubs["/desired_status"].publish(fb)  # for the relay: speed and degrees
            k += 1
            time.sleep(0.02)

    def test_1_bad_messages(self):
        probe.spin_for(1.0)
        t_bad = time.time()
        self.inject(2.0)
        t_good = time.time()
        probe.spin_for(3.0)
        t_end = time.time()
        self.assert_all_up()
        self.assert_commands_finite()
        warned = self.rosout.warnings("/controller_nmpc", t_bad, t_good + 0.5)
        self.assertTrue(warned, "the NMPC node did not warn about the bad input")
        self.assertTrue(self.rosout.warnings("/control_deliver", t_bad, t_good + 0.5),
                        "the relay did not warn about the non-finite commands it dropped")
        worst = self.assert_controls_again(t_good + 1.0, t_end)
        # The status node passes bad poses on into its estimate (the NMPC node
        # treats such feedback as abnormal); it must be finite again once the
        # poses are.
        self.assertEqual(self.speed_fb.non_finite(t_good + 0.5, t_end), [], "status estimate stays non-finite")
        print("bad messages: %d warnings of the NMPC node (e.g. %r); status node: %d non-finite estimates "
              "while the poses were bad; after: %.3f m from the track"
              % (len(warned), warned[0], len(self.speed_fb.non_finite(t_bad, t_good + 0.5)), worst))

    def test_2_positioning_source_vanishes(self):
        pid = probe.node_pid("/vehicle_car")
        self.assertIsNotNone(pid)
        x, y, yaw, _ = self.state.last()
        os.kill(pid, signal.SIGINT)
        self.assertTrue(probe.wait_until(lambda: not probe.node_up("/vehicle_car"), 5.0))
        t_gone = time.time()
        probe.spin_for(2.0)
        t_back = time.time()
        # Stale input: the NMPC node drives on its own model and keeps
        # commanding, the status node reports standstill, the relay relays.
        self.assertGreater(self.desired.rate(t_gone + 0.2, t_back), 40.0)
        self.assertGreater(self.motor.rate(t_gone + 0.2, t_back), 40.0)
        fb = self.speed_fb.between(t_gone + 0.3, t_back)
        self.assertGreater(len(fb), 12, "status node silent while the pose was stale")
        self.assertTrue(all(v[0] == 0.0 for v in fb[1:]), "standstill not reported: %s" % fb)
        restarted = subprocess.Popen(
            ["rosrun", "vehicle_sim", "vehicle_car_node", "__name:=vehicle_car", "_initial_x:=%r" % x,
             "_initial_y:=%r" % y, "_initial_yaw:=%r" % yaw], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(probe.wait_until(lambda: probe.node_up("/vehicle_car"), 10.0))
            t_up = time.time()
            self.assertTrue(probe.wait_until(lambda: self.state.last()[3] > 0.3, 5.0), "the car did not drive again")
            probe.spin_for(3.0)
            t_end = time.time()
            self.assert_all_up()
            self.assert_commands_finite()
            worst = self.assert_controls_again(t_up + 1.0, t_end)
            print("vanished source: back %.1f s after the restart, %.3f m from the track"
                  % (time.time() - t_up, worst))
        finally:
            restarted.send_signal(signal.SIGINT)
            try:
                restarted.wait(10.0)
            except subprocess.TimeoutExpired:
                restarted.kill()
                restarted.wait()


if __name__ == "__main__":
    rostest.rosrun("vehicle_sim", "vehicle_faults", VehicleSetupFaults)
