"""The demo's report tool on a recorded run made here: a bag written with the
rosbag API (no master needed) in which the car drives beside a straight track
at known offsets, so every figure has a closed form to compare with."""
import math
import os
import shutil
import struct
import sys
import tempfile
import unittest

import numpy as np
import rosbag
import rospy
from nav_msgs.msg import Odometry
from std_msgs.msg import Float64, String

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "demo"))
import report  # noqa: E402
import track_geometry as geometry  # noqa: E402


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    return struct.unpack(">II", head[16:24])


def log_line(reject_count, controller_s):
    numbers = [0.0] * 18
    numbers[12] = reject_count
    numbers[17] = controller_s
    return "".join("," + repr(v) for v in numbers)


class RecordedRunReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="demo_report_")
        cls.track = os.path.join(cls.dir, "straight.txt")
        with open(cls.track, "w") as handle:
            for i in range(11):
                handle.write("%d 0\n" % i)
        # The car drives along x from 1 to 9 m at 0.5 m/s, 0.1 m left of the
        # track, except for one sample 0.3 m to the right.
        cls.offsets = []
        cls.bag = os.path.join(cls.dir, "run.bag")
        with rosbag.Bag(cls.bag, "w") as bag:
            for k in range(801):
                t = rospy.Time(100.0 + 0.02 * k)
                y = -0.3 if k == 400 else 0.1
                cls.offsets.append(y)
                odom = Odometry()
                odom.header.stamp = t
                odom.pose.pose.position.x = 1.0 + 0.01 * k
                odom.pose.pose.position.y = y
                odom.pose.pose.orientation.w = 1.0
                odom.twist.twist.linear.x = 0.5
                bag.write("/sim/true_state", odom, t)
                steer = Float64(float("nan") if k == 10 else 0.05 * math.sin(0.01 * k))
                bag.write("/vehicle/steering_control", steer, t)
                bag.write("/vehicle/motor_speed_control", Float64(0.6), t)
                bag.write("/vehicle_state", String(log_line(k // 100, 0.001 * (1 + k % 10))), t)
        cls.metrics, cls.text = report.make_report(cls.bag, "vehicle", cls.track, 1.0, cls.dir, "yes", "unit")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_distance_figures_match_the_offsets(self):
        offsets = np.array(self.offsets)
        self.assertAlmostEqual(math.sqrt(np.mean(offsets ** 2)), self.metrics["rms_distance_m"], places=6)
        self.assertAlmostEqual(0.3, self.metrics["max_distance_m"], places=6)
        self.assertAlmostEqual(8.0, self.metrics["max_distance_at_s"], places=6)
        self.assertIsNone(self.metrics["left_track_at_s"])  # 0.3 m is still on the track
        self.assertAlmostEqual(16.0, self.metrics["duration_s"], places=6)

    def test_share_driven_is_the_forward_progress(self):
        self.assertAlmostEqual(8.0 / 10.0, self.metrics["share_of_track_driven"], places=3)

    def test_commands_and_log_line_figures(self):
        steer = np.array([0.05 * math.sin(0.01 * k) for k in range(801) if k != 10])
        self.assertEqual(1, self.metrics["non_finite_commands"])
        self.assertAlmostEqual(float(np.max(np.abs(steer))), self.metrics["max_abs_steer_rad"], places=9)
        self.assertEqual(8, self.metrics["steer_reject_count"])
        times = [0.001 * (1 + k % 10) for k in range(801)]
        self.assertAlmostEqual(1000 * float(np.median(times)), self.metrics["controller_time_median_ms"], places=6)

    def test_picture_is_a_real_png_of_the_expected_size(self):
        self.assertEqual((1200, 800), png_size(self.metrics["picture"]))
        self.assertGreater(os.path.getsize(self.metrics["picture"]), 20000)

    def test_summary_says_what_happened(self):
        self.assertIn("goal reached", self.text)
        self.assertIn("not finite: 1", self.text)


class LeavingTheTrack(unittest.TestCase):
    def test_a_car_that_leaves_is_reported_with_the_time(self):
        rec = report.Recording()
        for k in range(100):
            rec.t.append(0.1 * k)
            rec.x.append(0.05 * k)
            rec.y.append(0.0 if k < 50 else 0.02 * (k - 50))
            rec.yaw.append(0.0)
            rec.speed.append(0.5)
        rec.arrays()
        points = np.array([[float(i), 0.0] for i in range(11)])
        metrics, _, _ = report.compute_metrics(rec, points, "bench", "no")
        # y passes 0.5 m at k = 76 (0.52 m).
        self.assertAlmostEqual(7.6, metrics["left_track_at_s"], places=6)
        self.assertIn("LEFT the track", report.summary_text(metrics, "x"))


class TrackGeometry(unittest.TestCase):
    def write(self, text):
        handle = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False)
        handle.write(text)
        handle.close()
        self.addCleanup(os.unlink, handle.name)
        return handle.name

    def test_reads_both_formats_and_stops_at_text(self):
        self.assertEqual([[1.5, 2.5], [3.0, 4.0]], geometry.read_track(self.write("1.5 2.5\n3 4\n")).tolist())
        self.assertEqual([[2.0, 4.0], [6.0, 8.0]], geometry.read_track(self.write("1,2\n3,4\n"), 2.0).tolist())
        self.assertEqual([[1.0, 2.0], [3.0, 4.0]], geometry.read_track(self.write("1 2\n3 4\n5 x 6\n")).tolist())
        with self.assertRaises(ValueError):
            geometry.read_track(self.write("1 2\n3\n"))

    def test_spline_passes_through_the_points(self):
        points = np.array([[0.0, 0.0], [1.0, 2.0], [3.0, 1.0], [4.0, 4.0]])
        dense = geometry.dense_spline(points, 10)
        np.testing.assert_allclose(points, dense[::10], atol=1e-12)

    def test_progress_ignores_jumps_and_wraps_on_a_closed_track(self):
        self.assertAlmostEqual(0.5, geometry.covered_share([0, 1, 2, 3, 4, 5, 9.5], 10.0))
        self.assertAlmostEqual(0.3, geometry.covered_share([8.5, 9.5, 0.5, 1.5], 10.0, closed=True))
        # Steps to or from a position off the track add nothing.
        self.assertAlmostEqual(0.2, geometry.covered_share([0, 1, 2, 3, 4], 10.0,
                                                           on_track=[True, True, True, False, False]))


if __name__ == "__main__":
    unittest.main()
