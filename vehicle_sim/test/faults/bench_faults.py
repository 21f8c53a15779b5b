#!/usr/bin/python3
"""Faults on the bench (bench.launch: simulator bench, pure-pursuit node,
bench NMPC node):

- bad poses: NaN, +-inf and absurd values on the three pose topics, which
  both controller nodes read, mixed into the bench's good stream for 2 s;
- bad reference paths on "/mpc/path_input", mixed into the pure-pursuit
  node's: 0, 1 and 10 000 poses, poses with NaN coordinates or orientation;
- a vanishing positioning source: the simulator bench stopped for 2 s and
  started again where it stood.

Run twice: with the bench NMPC node driving (~controller nmpc) and with the
pure-pursuit law driving alone (~controller pursuit, no NMPC node).
Asserted: no program dies, no steering or speed command of either node is
ever non-finite, the pure-pursuit node never passes a non-finite path on,
the NMPC node warns about bad paths, and afterwards every controller controls
again: commands at the loop rate that change. When pure pursuit drives, the
car must also be back near the track. The bench NMPC node is not held to
that: unfaulted, it leaves the track within its first seconds (RMS 5.1 m,
largest 10.1 m over 15 s, `./run demo bench --compare --seconds 15`), with the
built-in constants its two-step horizon never sees the heading or lateral
error.
"""
import math
import time
import unittest

import rospy
import rostest
from geometry_msgs.msg import PoseStamped
from nav_msgs.msg import Path
from std_msgs.msg import Float32

from stack_tools.faults import probe

BAD_VALUES = [float("nan"), float("inf"), float("-inf"), 1e30, -1e30]
NAN = float("nan")
# Unfaulted, pure pursuit stays within 0.05 m of the track over the first
# 15 s; after a fault it must be back within this distance.
RECOVERED_DISTANCE_M = 0.25



def path_of(points, orientation_w=1.0):
    path = Path()
    path.header.frame_id = "map"
    for x, y in points:
        pose = PoseStamped()
        pose.header.frame_id = "map"
        pose.pose.position.x = x
        pose.pose.position.y = y
        pose.pose.orientation.w = orientation_w
        path.poses.append(pose)
    return path


def own_path_values(msg):
    """Coordinates of a path, or (0,) for paths this probe sent itself."""
    if msg._connection_header.get("callerid") != "/controller_pure_tracking":
        return (0.0,)
    values = []
    for p in msg.poses:
        o = p.pose.orientation
        values += [p.pose.position.x, p.pose.position.y, o.x, o.y, o.z, o.w]
    return tuple(values)


class BenchFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        rospy.init_node("bench_faults_probe")
        cls.nmpc = rospy.get_param("~controller") == "nmpc"
        cls.programs = ["/simulator_bench", "/controller_pure_tracking"] + (["/controller_nmpc"] if cls.nmpc else [])
        cls.track = probe.Track(rospy.get_param("~track_file"))
        cls.steer = probe.Series("/steering_angle", Float32, lambda m: (m.data,))
        cls.speed = probe.Series("/velocity_command", Float32, lambda m: (m.data,))
        # Pure pursuit's own commands: on its private topics beside the NMPC
        # node, on the bench's when it drives alone.
        pp = "/controller_pure_tracking/" if cls.nmpc else "/"
        cls.pp_steer = probe.Series(pp + "steering_angle", Float32, lambda m: (m.data,))
        cls.pp_speed = probe.Series(pp + "velocity_command", Float32, lambda m: (m.data,))
        cls.paths = probe.Series("/mpc/path_input", Path, own_path_values)
        cls.state = probe.true_state_series()
        cls.rosout = probe.RosoutWatch()
        cls.pose_pubs = [rospy.Publisher(t, Float32, queue_size=10) for t in ("/the_x", "/the_y", "/yaw")]
        cls.path_pub = rospy.Publisher("/mpc/path_input", Path, queue_size=10)
        assert probe.wait_until(lambda: cls.speed.last() is not None, 60.0), "no bench command came"
        probe.spin_for(0.5)

    def assert_all_up(self):
        for name in self.programs:
            self.assertTrue(probe.node_up(name), "%s is not running" % name)

    def assert_commands_finite(self):
        for series in (self.steer, self.speed, self.pp_steer, self.pp_speed, self.paths):
            self.assertEqual(series.non_finite()[:3], [], "non-finite values on %s" % series.topic)

    def assert_controls_again(self, t0, t1):
        for series in (self.steer, self.pp_steer):
            rate = series.rate(t0, t1)
            self.assertGreater(rate, 40.0, "%s at %.1f Hz after the fault" % (series.topic, rate))
            values = set(v[0] for v in series.between(t0, t1))
            self.assertGreater(len(values), 10, "%s frozen after the fault" % series.topic)
        tail = self.state.between(t1 - 1.0, t1)
        self.assertTrue(tail)
        if self.nmpc:
            return float("nan")
        worst = max(self.track.distance(x, y) for x, y, _, _ in tail)
        self.assertLess(worst, RECOVERED_DISTANCE_M, "car %.3f m from the track after the fault" % worst)
        return worst

    def x_ahead(self):
        x, y, yaw, _ = self.state.last()
        return [(x + 0.05 * k * math.cos(yaw), y + 0.05 * k * math.sin(yaw)) for k in range(10)]

    def test_1_bad_poses(self):
        t_bad = time.time()
        deadline = t_bad + 2.0
        k = 0
        while time.time() < deadline:
            for pub in self.pose_pubs:
                pub.publish(Float32(BAD_VALUES[k % len(BAD_VALUES)]))
            k += 1
            time.sleep(0.02)
        t_good = time.time()
        probe.spin_for(3.0)
        self.assert_all_up()
        self.assert_commands_finite()
        worst = self.assert_controls_again(t_good + 1.0, time.time())
        print("bad poses: warnings %d (NMPC) %d (pure pursuit); after: %.3f m from the track"
              % (len(self.rosout.warnings("/controller_nmpc", t_bad)),
                 len(self.rosout.warnings("/controller_pure_tracking", t_bad)), worst))

    def test_2_bad_paths(self):
        if not self.nmpc:
            self.skipTest("the reference path is read only by the bench NMPC node")
        ahead = self.x_ahead()
        bad_paths = [
            ("empty", path_of([])),
            ("one pose", path_of(ahead[:1])),
            ("10000 poses", path_of([ahead[0]] * 10000)),
            ("NaN position", path_of([(NAN, NAN)] * 10)),
            ("NaN in one pose", path_of(ahead[:4] + [(NAN, ahead[4][1])] + ahead[5:])),
            ("NaN orientation", path_of(ahead, orientation_w=NAN)),
            ("absurd position", path_of([(1e30, -1e30)] * 10)),
        ]
        t_bad = time.time()
        for _ in range(3):
            for _, path in bad_paths:
                self.path_pub.publish(path)
                time.sleep(0.05)
        t_good = time.time()
        probe.spin_for(3.0)
        self.assert_all_up()
        self.assert_commands_finite()
        warned = self.rosout.warnings("/controller_nmpc", t_bad, t_good + 0.5)
        self.assertTrue(warned, "the bench NMPC node did not warn about the bad paths")
        worst = self.assert_controls_again(t_good + 1.0, time.time())
        print("bad paths: %d warnings of the NMPC node (e.g. %r); after: %.3f m from the track"
              % (len(warned), warned[0], worst))

    def test_3_positioning_source_vanishes(self):
        x, y, yaw, _ = self.state.last()
        t_gone = probe.stop_node("/simulator_bench")
        probe.spin_for(2.0)
        t_back = time.time()
        # Stale pose: both controllers go on at their loop rate from the last
        # pose they heard.
        self.assertGreater(self.steer.rate(t_gone + 0.2, t_back), 40.0)
        self.assertGreater(self.pp_steer.rate(t_gone + 0.2, t_back), 40.0)
        self.assert_commands_finite()
        with probe.Restarted("vehicle_sim", "bench_sim_node", "/simulator_bench",
                             {"initial_x": x, "initial_y": y, "initial_yaw": yaw}):
            t_up = time.time()
            self.assertTrue(probe.wait_until(lambda: self.state.last()[3] > 0.3, 5.0), "the car did not drive again")
            probe.spin_for(3.0)
            self.assert_all_up()
            self.assert_commands_finite()
            worst = self.assert_controls_again(t_up + 1.0, time.time())
        print("vanished source: %.3f m from the track after the restart" % worst)


if __name__ == "__main__":
    rostest.rosrun("vehicle_sim", "bench_faults", BenchFaults)
